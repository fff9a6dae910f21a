// The category lists, the saved order, and the name checks.
#include <QDir>
#include <QFileInfo>
#include <QVariantMap>
#include <optional>
#include <vector>

#include "GmMBDFPreset.h"
#include "GmPreset.h"
#include "PresetCategory.h"

namespace {

// A missing key, or an entry that is no map, gives an empty string.
QString entryText(const QVariant& entry, const char* key) {
  return entry.toMap().value(QLatin1String(key)).toString();
}

}  // namespace

// Appends one map per matching file, in the order of the file names without regard to case, not of
// the display names. Entries already in the list stay, and a missing folder adds nothing.
void GmPreset::appendPresetList(const QDir& dir, const QString& filter, QList<QVariant>& list) {
  if (dir.path().isEmpty() || !dir.exists()) return;
  const QStringList names =
      dir.entryList(QStringList{filter}, QDir::Files, QDir::Name | QDir::IgnoreCase);
  for (const QString& name : names) {
    const QString path = dir.filePath(name);
    // Stays 0 when the read sets nothing, since its result is not looked at.
    char attribute = 0;
    GmMBDFPreset::friendNameAttribute(path, attribute);
    // The name with its attribute byte in front: a file without attribute,
    // or without name, goes by its file name.
    QString withAttribute;
    GmMBDFPreset::friendlyName(path, withAttribute, true);
    // Drops the attribute byte. If nothing remains, "a.b.qkpreset" is listed as "a.b".
    QString key = withAttribute.mid(1);
    if (key.isEmpty()) key = QFileInfo(name).completeBaseName();
    // Plain char may be signed or unsigned depending on the platform; the cast makes a byte of
    // 0xFF come out as -1 everywhere.
    list.append(QVariantMap{{QStringLiteral("type"), int(static_cast<signed char>(attribute))},
                            {QStringLiteral("key"), key},
                            {QStringLiteral("path"), path}});
  }
}

QList<QVariant> GmPreset::_venderPresetList(const QString& presetPath, const QString& filter) {
  QList<QVariant> list;
  appendPresetList(QDir(presetPass(false, presetPath)), filter, list);
  return list;
}

QList<QVariant> GmPreset::_userPresetList(const QString& presetPath, const QString& filter) {
  QList<QVariant> list;
  appendPresetList(QDir(presetPass(true, presetPath)), filter, list);
  return list;
}

QList<QVariant> GmPreset::_presetList(const QString& presetPath, const QString& filter) {
  return _venderPresetList(presetPath, filter) + _userPresetList(presetPath, filter);
}

// Entries named by savedUuidList come first, in its order, and the rest follow in folder order: a
// pool of A, B, C with C, A saved gives C, A, B. A saved UUID that no file carries is skipped, so
// a deleted preset leaves no gap.
QList<QVariant> GmPreset::presetList(CATEGORY_OF_PresetType type, QStringList savedUuidList) {
  const PresetCategory* category = presetCategory(type);
  if (category == nullptr) return {};
  const QString path = QString::fromLatin1(category->path);
  QList<QVariant> pool;
  switch (category->listing) {
    case PresetCategory::Listing::Vendor:
      pool = _venderPresetList(path, PresetFilter);
      break;
    case PresetCategory::Listing::User:
      pool = _userPresetList(path, PresetFilter);
      break;
    case PresetCategory::Listing::VendorThenUser:
      pool = _presetList(path, PresetFilter);
      break;
    case PresetCategory::Listing::None:
      return {};
  }
  // Each pool entry's stored UUID is read once per call, when a saved UUID is
  // first compared with it: the views refresh after every change, and
  // reading it anew for every saved UUID grows with the square of the list.
  std::vector<std::optional<QString>> uuids(size_t(pool.size()));
  // Marks entries already placed, so none is listed twice.
  std::vector<bool> taken(size_t(pool.size()), false);
  QList<QVariant> result;
  for (const QString& saved : savedUuidList) {
    for (size_t i = 0; i < uuids.size(); ++i) {
      if (taken[i]) continue;
      if (!uuids[i]) uuids[i] = uuid(entryText(pool[qsizetype(i)], "path"));
      if (*uuids[i] == saved) {
        taken[i] = true;
        result.append(pool[qsizetype(i)]);
        // One saved UUID places one entry. A second file with the same UUID goes to the rest,
        // unless that UUID is saved twice.
        break;
      }
    }
  }
  for (size_t i = 0; i < taken.size(); ++i)
    if (!taken[i]) result.append(pool[qsizetype(i)]);
  return result;
}

// Gives one UUID per entry in the same order, read from the files themselves, so the result can
// serve as the savedUuidList of presetList. A file that cannot be read still takes its place with
// an empty text.
QStringList GmPreset::uuidListFrom(QList<QJsonObject> presetList) {
  QStringList uuids;
  for (const QJsonObject& entry : presetList)
    uuids.append(uuid(entry.value(QLatin1String("path")).toString()));
  return uuids;
}

// Tells whether a preset in the same folder already shows this name, ignoring case. Only the
// folder part of fullFilePath is searched, so a folder passed alone needs its trailing slash, or
// its parent would be searched. With pathCheck an empty name stands for the file's own, and the
// file itself is left out.
bool GmPreset::isFriend(QString fullFilePath, QString friendlyName, bool pathCheck) {
  QString name = friendlyName;
  if (name.isEmpty() && pathCheck) name = this->friendlyName(fullFilePath);
  if (name.isEmpty()) return false;
  QList<QVariant> list;
  appendPresetList(QDir(QFileInfo(fullFilePath).absolutePath()), PresetFilter, list);
  for (const QVariant& entry : list) {
    if (entryText(entry, "key").compare(name, Qt::CaseInsensitive) != 0) continue;
    // A preset does not collide with itself.
    if (pathCheck && entryText(entry, "path") == fullFilePath) continue;
    return true;
  }
  return false;
}

// Does not ask isFriend whether the name is in use; that check is a separate call.
bool GmPreset::setFrieandName(QString fullFilePath, QString friendlyName, bool venderType) {
  return GmMBDFPreset::setFriendlyName(fullFilePath, friendlyName, venderType);
}
