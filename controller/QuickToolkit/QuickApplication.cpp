/*
 * Lists the GUI application's screens as plain objects and merges its added and removed signals
 * into one change signal.
 */
#include "QuickApplication.h"

#include <QGuiApplication>
#include <QScreen>

namespace QuickToolkit {

QuickApplication::QuickApplication(QObject* parent) : QObject(parent) {
  // The application object has to exist by now: the connections are made only here, and the cast
  // gives null without a GUI application.
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (application == nullptr) return;
  connect(application, &QGuiApplication::screenAdded, this, &QuickApplication::screensChanged);
  connect(application, &QGuiApplication::screenRemoved, this, &QuickApplication::screensChanged);
}

QList<QObject*> QuickApplication::screens() const {
  QList<QObject*> result;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return result;
  for (QScreen* screen : QGuiApplication::screens()) result.append(screen);
  return result;
}

}  // namespace QuickToolkit
