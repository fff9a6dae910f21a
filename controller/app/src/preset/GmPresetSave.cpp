// The mixer's current settings of one area written into preset files.
#include <QDir>
#include <QFileInfo>
#include <QVariantMap>
#include <optional>

#include "GmMBDFPreset.h"
#include "GmPreset.h"
#include "ParameterModelBridge.h"
#include "PresetArea.h"
#include "PresetCategory.h"

namespace {

// The attribute of a preset that is not a vendor's. attributeFor() takes one off for a vendor
// preset, so true gives 1 and false gives 2.
constexpr int kUserAttribute = 2;

int attributeFor(bool venderType) {
  return kUserAttribute - (venderType ? 1 : 0);
}

// The first entry of the folder whose display name is the name, compared
// exactly; an empty map when none is.
QVariantMap entryNamed(const QString& folder, const QString& name) {
  QList<QVariant> list;
  GmPreset::appendPresetList(QDir(folder), PresetFilter, list);
  for (const QVariant& entry : list) {
    const QVariantMap map = entry.toMap();
    // The display name is held under "key"; the callers read "path" and "type" from the same map.
    if (map.value(QStringLiteral("key")).toString() == name) return map;
  }
  return {};
}

// Creates the folder with every missing parent; a failure shows in the write
// that follows. False only when there is no folder (no simulated root).
bool madeFolder(const QString& folder) {
  if (folder.isEmpty()) return false;
  QDir().mkpath(folder);
  return true;
}

}  // namespace

// Writes the area's present bytes to the given file. A missing bridge, a presetType outside 0 to 3
// or an empty fetch ends it before savePreset(), so the file is not touched.
bool GmPreset::overwritePreset(QString fullFilePath, int presetType, int blockNum) {
  ParameterModelBridge* bridge = ParameterModelBridge::instance();
  const std::optional<PresetArea::Kind> kind = PresetArea::fromInt(presetType);
  if (bridge == nullptr || !kind) return false;
  QByteArray bytes = PresetArea::fetch(*bridge, *kind, blockNum);
  if (bytes.isEmpty()) return false;
  return GmMBDFPreset::savePreset(fullFilePath, bytes);
}

// Saves under a fixed name: when the folder already lists that name, its file is written again
// instead of a second entry being added. customType picks both the default name and the source: 0
// gives "Custom" and the microphone EQ, 3 gives "Custom 3" and voice preset block 2, since the
// blocks count from 0.
bool GmPreset::saveCustomPreset(CATEGORY_OF_PresetType type, int dirType, int customType,
                                QString commFriend, bool venderType) {
  ParameterModelBridge* bridge = ParameterModelBridge::instance();
  if (bridge == nullptr || (type != PresetType_MicInput && type != PresetType_MicFx)) return false;
  const std::optional<bool> user = userFolder(dirType);
  if (!user) return false;
  const QString folder = categoryFolder(*user, type);
  if (!madeFolder(folder)) return false;
  QString name =
      customType == 0 ? QStringLiteral("Custom") : QStringLiteral("Custom %1").arg(customType);
  // A given name replaces only the label; the bytes fetched below still follow customType.
  if (!commFriend.isEmpty()) name = commFriend;
  const QVariantMap found = entryNamed(folder, name);
  const QString target = found.isEmpty() ? newUuidPath(folder, PresetExtension)
                                         : found.value(QStringLiteral("path")).toString();
  QByteArray bytes = customType == 0
                         ? PresetArea::fetch(*bridge, PresetArea::MicEq, 0)
                         : PresetArea::fetch(*bridge, PresetArea::VoicePreset, customType - 1);
  // The dereferences rely on the type check at the top: presetCategory() is null outside its
  // table, and a listing-only row has no saved area.
  return GmMBDFPreset::saveCustomPreset(target, name,
                                        PresetArea::effectName(*presetCategory(type)->saved), bytes,
                                        attributeFor(venderType), 0);
}

// Saves as a new file under a name free in the folders searched. Both folders are made and
// searched whatever dirType says; dirType only decides where the file goes.
bool GmPreset::createPreset(CATEGORY_OF_PresetType type, int dirType, int customType,
                            QString commFriend, bool venderType) {
  ParameterModelBridge* bridge = ParameterModelBridge::instance();
  if (bridge == nullptr) return false;
  if (type != PresetType_MicFx && type != PresetType_MicInput && type != PresetType_GameFx &&
      type != PresetType_Headphone)
    return false;
  const std::optional<bool> user = userFolder(dirType);
  if (!user) return false;
  const int attribute = attributeFor(venderType);
  QString name = commFriend;
  int n = 1;
  // Vendor folder first, then the user folder; a name renamed in the vendor
  // folder is tested in the user folder only once the search moves there.
  for (bool userPass : {false, true}) {
    const QString folder = categoryFolder(userPass, type);
    if (!madeFolder(folder)) return false;
    for (QVariantMap found = entryNamed(folder, name); !found.isEmpty();
         found = entryNamed(folder, name)) {
      // The same name with the same attribute counts as already created, so the call succeeds with
      // nothing written. Only a clash with another attribute leads to a new name.
      if (found.value(QStringLiteral("type")).toInt() == attribute) return true;
      // The number goes on the original name, so suffixes do not pile up, and n is not reset
      // between folders: if "Rock" clashes in the vendor folder and "Rock(1)" in the user folder,
      // "Rock(2)" is tried next.
      name = commFriend + QStringLiteral("(%1)").arg(n++);
    }
  }
  const QString folder = categoryFolder(*user, type);
  const PresetArea::Kind kind = *presetCategory(type)->saved;
  // Here customType is the block number as it stands, with no offset.
  QByteArray bytes = PresetArea::fetch(*bridge, kind, customType);
  return GmMBDFPreset::saveCustomPreset(newUuidPath(folder, PresetExtension), name,
                                        PresetArea::effectName(kind), bytes, attribute, 0);
}

// presetType is not numbered as in PresetArea: 0 is the game effect and any other value the
// monitor EQ. With bNew the preset gets a new file beside fullFilePath, otherwise fullFilePath
// itself is written.
bool GmPreset::saveButtonPreset(QString fullFilePath, QString friendlyName, int presetType,
                                int blockNum, bool venderType, bool bNew) {
  ParameterModelBridge* bridge = ParameterModelBridge::instance();
  if (bridge == nullptr) return false;
  const QString folder = QFileInfo(fullFilePath).absolutePath();
  QDir().mkpath(folder);
  const QString base = friendlyName.isEmpty() ? this->friendlyName(fullFilePath) : friendlyName;
  QString candidate = base;
  // Tries base, base(1), base(2) and so on until isFriend() no longer reports the name.
  for (int n = 1; isFriend(fullFilePath, candidate, true); ++n)
    candidate = base + QStringLiteral("(%1)").arg(n);
  const PresetArea::Kind kind = presetType == 0 ? PresetArea::GameEffect : PresetArea::MonitorEq;
  QByteArray bytes = PresetArea::fetch(*bridge, kind, blockNum);
  return GmMBDFPreset::saveCustomPreset(bNew ? newUuidPath(folder, PresetExtension) : fullFilePath,
                                        candidate, PresetArea::effectName(kind), bytes,
                                        attributeFor(venderType), 0);
}
