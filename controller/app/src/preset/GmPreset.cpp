// Folders, file names, the first-start installation and the per-file queries.
#include "GmPreset.h"

#include <PlatformRoot/SimulatedRoot.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>
#include <QUrl>
#include <QUuid>

#include "CppOwnedSingleton.h"
#include "GmMBDFPreset.h"
#include "MbdfFileWriter.h"
#include "PresetArea.h"
#include "PresetCategory.h"

namespace {

constexpr const char* kVendorRoot = "/Library/Application Support";
// Qt does not expand "~", so this path is of use only after hostFolder has mapped it.
constexpr const char* kUserRoot = "~/Library/Application Support";
constexpr const char* kUserPresetTree = "~/Library/Application Support/Velmor/QK/Presets";
constexpr const char* kVendorPresetTree = "/Library/Application Support/Velmor/QK/Presets";

QString g_executableFolder;

// Below the simulated root; empty without one or for a path that ".." takes
// out of the fixed folders.
QString hostFolder(const QString& systemPath) {
  return QString::fromStdString(platform::hostPath(systemPath.toStdString()));
}

QString executableFolder() {
  return g_executableFolder.isEmpty() ? QCoreApplication::applicationDirPath() : g_executableFolder;
}

// Inside an application package the package's resources, elsewhere a
// "Presets" folder beside the executable.
QString applicationPresetFolder() {
  QDir folder(executableFolder());
  // For an executable in X.app/Contents/MacOS this leads to X.app/Contents/Resources/Presets once
  // cleanPath has folded the "..".
  if (folder.dirName() == QLatin1String("MacOS")) folder.setPath(folder.filePath("../Resources"));
  return hostFolder(QDir::cleanPath(folder.filePath("Presets")));
}

}  // namespace

// Built on the first call and kept until the program ends; callers must not delete it.
GmPreset* GmPreset::instance() {
  static GmPreset store;
  return &store;
}

QObject* GmPreset::qmlInstance(QQmlEngine*, QJSEngine*) {
  return cppOwnedSingleton<GmPreset>();
}

void GmPreset::setExecutableFolderForTesting(const QString& folder) {
  g_executableFolder = folder;
}

void GmPreset::installUserPreset() {
  const QString destination = hostFolder(QString::fromLatin1(kUserPresetTree));
  // An empty path means there is no usable root, so neither the tidying nor the copy runs.
  if (destination.isEmpty()) return;
  // The store starts here: what a cut write left goes before anything lists it.
  MbdfFileWriter::recoverLeftovers(hostFolder(QString::fromLatin1(kVendorPresetTree)),
                                   PresetExtension);
  MbdfFileWriter::recoverLeftovers(destination, PresetExtension);
  // Copying comes last because copyPath leaves existing files alone: a bundled file could
  // otherwise take a name that recoverLeftovers still has to give back to a moved-away file.
  copyPath(applicationPresetFolder(), destination);
}

// Copies a tree by descending into each subfolder first, then copying the files of this level. The
// destination itself is only created as the parent of a subfolder, so a source holding nothing but
// files needs it to exist already.
void GmPreset::copyPath(const QString& source, const QString& destination) {
  const QDir from(source);
  // The empty source is refused by its own test because QDir takes an empty path for the working
  // directory.
  if (source.isEmpty() || !from.exists()) return;
  const QDir::SortFlags order = QDir::Name | QDir::IgnoreCase;
  for (const QString& name : from.entryList(QDir::Dirs | QDir::NoDotAndDotDot, order)) {
    const QString target = destination + QLatin1Char('/') + name;
    QDir().mkpath(target);
    copyPath(from.filePath(name), target);
  }
  // QFile::copy never replaces an existing file; a failure is passed over.
  for (const QString& name : from.entryList(QDir::Files, order))
    QFile::copy(from.filePath(name), destination + QLatin1Char('/') + name);
}

// The parts are joined as they stand, so presetPath has to begin with a slash.
QString GmPreset::presetPass(bool dirType, QString presetPath) {
  return hostFolder(QString::fromLatin1(dirType ? kUserRoot : kVendorRoot) + presetPath);
}

// A type without a category gives an empty path, which callers must check before adding a file
// name.
QString GmPreset::categoryFolder(bool user, CATEGORY_OF_PresetType type) {
  const PresetCategory* category = presetCategory(type);
  return category != nullptr ? presetPass(user, QString::fromLatin1(category->path)) : QString();
}

QString GmPreset::pass(QString dstPath) {
  const QUrl url(dstPath);
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

QString GmPreset::fileName(QString filePath) {
  return QFileInfo(filePath).fileName();
}

// The false asks for the name without the attribute byte in front. A failed read gives an empty
// string, so callers cannot tell it from an empty name.
QString GmPreset::friendlyName(QString fullpath) {
  QString name;
  return GmMBDFPreset::friendlyName(fullpath, name, false) ? name : QString();
}

QString GmPreset::uuid(QString fullpath) {
  QString stored;
  return GmMBDFPreset::uuid(fullpath, stored) ? stored : QString();
}

bool GmPreset::isCopyPresetData(QString fullpath) {
  return GmMBDFPreset::isCopyPresetData(fullpath);
}

bool GmPreset::isEffectPreset(QString fullpath, int effectType) {
  const std::optional<PresetArea::Kind> kind = PresetArea::fromInt(effectType);
  if (!kind) return false;
  // The path arrives as a file URL here, unlike in friendlyName, uuid and isCopyPresetData, which
  // hand theirs on unconverted.
  const QString local = pass(fullpath);
  return !local.isEmpty() && GmMBDFPreset::isEffectPreset(local, PresetArea::effectName(*kind));
}

QString GmPreset::createUUID() {
  // Without braces the text is 36 characters long, which just fills the UUID field of the header
  // block.
  return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString GmPreset::newUuidPath(const QString& folder, const QString& extension) {
  return folder + QLatin1Char('/') + createUUID() + extension;
}

// The vendor folder is a present value of false, so callers must test whether there is a value
// before they test the value itself.
std::optional<bool> GmPreset::userFolder(int dirType) {
  if (dirType == 0) return false;
  if (dirType == 1) return true;
  return std::nullopt;
}

QString GmPreset::importFolder(int dirType, const QString& presetPath) {
  switch (dirType) {
    case 0:
      return presetPass(false, presetPath);
    case 1:
      return presetPass(true, presetPath);
    case 2:
      // The path is taken whole, with neither the user nor the vendor root put in front.
      return hostFolder(presetPath);
    default:
      return QString();
  }
}
