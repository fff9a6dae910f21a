/*
 * Turns URLs and path texts from QML into QuickPath objects through QuickPath::create.
 */
#include "QuickPathProvider.h"

#include "QuickPath.h"

namespace QuickToolkit {

QuickPathProvider::QuickPathProvider(QObject* parent) : QObject(parent) {}

QObject* QuickPathProvider::fromUrl(const QUrl& url) const {
  if (url.isLocalFile()) return QuickPath::create(url.toLocalFile());
  // url.path() brings its own leading slash, so "qrc:/a.txt" becomes ":/a.txt".
  if (url.scheme() == QStringLiteral("qrc"))
    return QuickPath::create(QLatin1Char(':') + url.path());
  return QuickPath::create(QString());
}

QObject* QuickPathProvider::fromPath(const QString& path) const {
  return QuickPath::create(path);
}

}  // namespace QuickToolkit
