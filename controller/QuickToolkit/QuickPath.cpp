/*
 * Wraps one path for QML. Reading and listing use the path as given, while operations that change
 * the disk first pass it through targetPath() and fail when that returns an empty string. Paths
 * derived from this one come from create(), which leaves their deletion to the JavaScript engine.
 */
#include "QuickPath.h"

#include <PlatformRoot/SimulatedRoot.h>

#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QStringDecoder>

namespace QuickToolkit {

QuickPath::QuickPath(const QString& path, QObject* parent)
    : QObject(parent), path_(path), info_(path) {
  // Each query asks the file system again, so changes made after construction are seen.
  info_.setCaching(false);
}

QuickPath* QuickPath::create(const QString& path) {
  auto* created = new QuickPath(path);
  QQmlEngine::setObjectOwnership(created, QQmlEngine::JavaScriptOwnership);
  return created;
}

QUrl QuickPath::url() const {
  // A resource path such as ":/a.png" becomes "qrc:/a.png".
  if (path_.startsWith(QStringLiteral(":/"))) return QUrl(QStringLiteral("qrc") + path_);
  return QUrl::fromLocalFile(path_);
}

QuickPath* QuickPath::parentPath() const {
  return create(info_.path());
}

QString QuickPath::targetPath() const {
  // A relative path is taken from "/", not from the working directory. Cleaning resolves ".."
  // before the comparison below: with the root "/sim", "/sim/../etc" becomes "/etc" and is
  // refused.
  const QString absolute = QDir::cleanPath(QDir(QStringLiteral("/")).absoluteFilePath(path_));
  // On a simulated computer nothing outside its root folder is touched.
  const QString root = QString::fromStdString(platform::simulatedRoot());
  if (root.isEmpty()) return absolute;
  const QString cleanRoot = QDir::cleanPath(QDir(root).absolutePath());
  // The added slash keeps "/sim2" from matching the root "/sim".
  if (absolute == cleanRoot || absolute.startsWith(cleanRoot + QLatin1Char('/'))) return absolute;
  return {};
}

bool QuickPath::mkdir() const {
  const QString target = targetPath();
  return !target.isEmpty() && QDir().mkpath(target);
}

bool QuickPath::rmdir() const {
  const QString target = targetPath();
  return !target.isEmpty() && QDir().rmdir(target);
}

bool QuickPath::rename(QuickPath* target) const {
  if (target == nullptr) return false;
  const QString from = targetPath();
  const QString to = target->targetPath();
  // QFile::rename does not overwrite, so an existing target gives false.
  return !from.isEmpty() && !to.isEmpty() && QFile::rename(from, to);
}

bool QuickPath::unlink() const {
  const QString target = targetPath();
  return !target.isEmpty() && QFile::remove(target);
}

QObject* QuickPath::resolve() const {
  return create(info_.absoluteFilePath());
}

QObject* QuickPath::joinpath(const QStringList& other) const {
  QString joined = path_;
  for (const QString& part : other) joined += QLatin1Char('/') + part;
  // A part with a leading slash does not restart the path: "/a" joined with "/b" gives "/a/b".
  return create(QDir::cleanPath(joined));
}

QList<QObject*> QuickPath::glob(const QStringList& nameFilters) const {
  // System adds entries that AllEntries alone leaves out, such as broken symbolic links.
  const QFileInfoList entries = QDir(path_).entryInfoList(
      nameFilters, QDir::AllEntries | QDir::System, QDir::Name | QDir::IgnoreCase);
  QList<QObject*> paths;
  for (const QFileInfo& entry : entries) paths.append(create(entry.filePath()));
  return paths;
}

QString QuickPath::readText(const QString& encoding) const {
  QStringDecoder decoder(encoding.toUtf8().constData());
  // An unknown encoding gives an empty string, as do a file that cannot be opened and an empty
  // file.
  if (!decoder.isValid()) return {};
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return decoder.decode(file.readAll());
}

}  // namespace QuickToolkit
