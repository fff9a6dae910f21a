// Copies and imports under a display name no other preset shows, renames
// and deletes.
#include <QFile>
#include <QFileInfo>

#include "GmMBDFPreset.h"
#include "GmPreset.h"

namespace {

constexpr qsizetype kMaximumNameBytes = 127;
constexpr int kLastNumber = 98;

}  // namespace

bool GmPreset::copyFile(QString fullpath, QString newPath, bool copyType, bool newPresetType,
                        QString venderPath) {
  const QString base = friendlyName(fullpath);
  QString prefix;
  int number = 0;
  for (;;) {
    QString candidate;
    if (!copyType) {
      prefix += QStringLiteral("Copy - ");
      candidate = prefix + base;
    } else if (number == 0) {
      candidate = base;
      ++number;
    } else if (number > kLastNumber) {
      return false;
    } else {
      candidate = base + QStringLiteral("(%1)").arg(number++);
    }
    // Giving up copies nothing: a failure the pages report, not a success.
    if (candidate.toUtf8().size() > kMaximumNameBytes) return false;
    if (isFriend(newPath, candidate, true)) continue;
    if (!venderPath.isEmpty() && isFriend(venderPath, candidate, false)) continue;
    return GmMBDFPreset::copyFile(fullpath, newPath, candidate, newPresetType);
  }
}

bool GmPreset::copyFileToFolder(QString fullpath, QString presetPath, int dirType, bool copyType) {
  const QString folder = importFolder(dirType, presetPath);
  if (folder.isEmpty()) return false;
  const QString local = pass(fullpath);
  if (local.isEmpty()) return false;
  const QString target = newUuidPath(folder, QLatin1Char('.') + QFileInfo(local).suffix());
  // Imports into the user folder avoid the vendor folder's names as well.
  const QString secondFolder =
      dirType == 1 ? presetPass(false, presetPath) + QLatin1Char('/') : QString();
  return copyFile(local, target, copyType, false, secondFolder);
}

bool GmPreset::renameFile(QString fullpath, QString uuid) {
  // The author types the UUID: it names a file of the same folder only.
  if (uuid.isEmpty() || uuid.contains(QLatin1Char('/')) || uuid == QLatin1String(".") ||
      uuid == QLatin1String(".."))
    return false;
  const QFileInfo file(fullpath);
  const QString newPath =
      file.absolutePath() + QLatin1Char('/') + uuid + QLatin1Char('.') + file.suffix();
  return GmMBDFPreset::renameFile(fullpath, newPath, uuid);
}

bool GmPreset::deleteFile(QString fullpath) {
  return QFile::remove(fullpath);
}

QString GmPreset::createNewFilename(QString filePath) {
  const QFileInfo file(filePath);
  return newUuidPath(file.absolutePath(), QLatin1Char('.') + file.suffix());
}

QString GmPreset::createVenderNewFilename(QString filePath, QString presetPath) {
  return newUuidPath(presetPass(true, presetPath), QLatin1Char('.') + QFileInfo(filePath).suffix());
}
