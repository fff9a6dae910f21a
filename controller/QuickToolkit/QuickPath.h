#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace QuickToolkit {

// A file-system path for QML. The path text is fixed at construction; the
// file-system facts are read afresh on every access. Every QuickPath this
// class or NewPath makes has no parent and belongs to the JavaScript engine.
class QuickPath : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString filePath READ filePath CONSTANT)
  Q_PROPERTY(QUrl url READ url CONSTANT)
  Q_PROPERTY(QuickToolkit::QuickPath* parent READ parentPath CONSTANT)
  Q_PROPERTY(QString name READ name CONSTANT)
  Q_PROPERTY(QString suffix READ suffix CONSTANT)
  Q_PROPERTY(QStringList suffixes READ suffixes CONSTANT)
  Q_PROPERTY(QString stem READ stem CONSTANT)
  Q_PROPERTY(bool isFile READ isFile CONSTANT)
  Q_PROPERTY(bool isDir READ isDir CONSTANT)
  Q_PROPERTY(double size READ size CONSTANT)
  Q_PROPERTY(QDateTime birthTime READ birthTime CONSTANT)
  Q_PROPERTY(QDateTime lastModified READ lastModified CONSTANT)
  Q_PROPERTY(QDateTime lastRead READ lastRead CONSTANT)

 public:
  explicit QuickPath(const QString& path, QObject* parent = nullptr);

  // A new path handed to the JavaScript engine's ownership.
  static QuickPath* create(const QString& path);

  QString filePath() const { return path_; }
  QUrl url() const;
  QuickPath* parentPath() const;
  QString name() const { return info_.fileName(); }
  QString suffix() const { return info_.suffix(); }
  QStringList suffixes() const { return info_.completeSuffix().split(QLatin1Char('.')); }
  QString stem() const { return info_.baseName(); }
  bool isFile() const { return info_.isFile(); }
  bool isDir() const { return info_.isDir(); }
  double size() const { return double(info_.size()); }
  QDateTime birthTime() const { return info_.birthTime(); }
  QDateTime lastModified() const { return info_.lastModified(); }
  QDateTime lastRead() const { return info_.lastRead(); }

  // These four take a relative path from the file-system root, not from the
  // current directory.
  Q_INVOKABLE bool mkdir() const;
  Q_INVOKABLE bool rmdir() const;
  Q_INVOKABLE bool rename(QuickToolkit::QuickPath* target) const;
  Q_INVOKABLE bool unlink() const;

  Q_INVOKABLE bool exists() const { return info_.exists(); }
  Q_INVOKABLE QObject* resolve() const;
  Q_INVOKABLE QObject* joinpath(const QStringList& other) const;
  Q_INVOKABLE QList<QObject*> glob(const QStringList& nameFilters) const;
  Q_INVOKABLE QString readText() const { return readText(QStringLiteral("UTF-8")); }
  // Empty for a file that cannot be read or an unknown encoding.
  Q_INVOKABLE QString readText(const QString& encoding) const;

 private:
  // The path a changing operation acts on, or empty when it must not act.
  QString targetPath() const;

  const QString path_;
  QFileInfo info_;
};

}  // namespace QuickToolkit
