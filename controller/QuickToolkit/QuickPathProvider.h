#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

namespace QuickToolkit {

// The singleton NewPath: makes QuickPath objects for QML.
class QuickPathProvider : public QObject {
  Q_OBJECT

 public:
  explicit QuickPathProvider(QObject* parent = nullptr);

  // A local-file URL gives its path, a "qrc:" URL its ":/" resource path,
  // any other URL an empty path.
  Q_INVOKABLE QObject* fromUrl(const QUrl& url) const;
  Q_INVOKABLE QObject* fromPath(const QString& path) const;
};

}  // namespace QuickToolkit
