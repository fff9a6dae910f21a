#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

class QGuiApplication;
class QQmlApplicationEngine;
class VXScreen;

// The screen singleton made by VXFramework::initialize, a child of the
// engine; guarded, so it reads as null once that engine is gone.
extern QPointer<VXScreen> g_pVXScreen;

// Entry point of the application framework: the QML module "vxframework"
// 1.0 and the languages. Main thread, once, before the main QML file loads.
class VXFramework {
 public:
  static void initialize(QGuiApplication* application, QQmlApplicationEngine* engine, QUrl url);
  static void installLanguages(const QString& defaultLanguage, const QString& directory,
                               const QVariantMap& languages);
};
