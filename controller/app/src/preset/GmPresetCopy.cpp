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
      return true;
    } else {
      candidate = base + QStringLiteral("(%1)").arg(number++);
    }
    // Giving up copies nothing and is no failure.
    if (candidate.toUtf8().size() > kMaximumNameBytes) return true;
    if (isFriend(newPath, candidate, true)) continue;
    if (!venderPath.isEmpty() && isFriend(venderPath, candidate, false)) continue;
    return GmMBDFPreset::copyFile(fullpath, newPath, candidate, newPresetType);
  }
}

bool GmPreset::copyFileToFolder(QString fullpath, QString presetPath, int dirType, bool copyType) {
  const std::optional<bool> user = userFolder(dirType);
  if (!user) return false;
  const QString local = pass(fullpath);
  if (local.isEmpty()) return false;
  const QString vendorFolder = presetPass(false, presetPath);
  const QString folder = *user ? presetPass(true, presetPath) : vendorFolder;
  if (folder.isEmpty()) return false;
  const QString target = newUuidPath(folder, QLatin1Char('.') + QFileInfo(local).suffix());
  const QString secondFolder = *user ? vendorFolder + QLatin1Char('/') : QString();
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
