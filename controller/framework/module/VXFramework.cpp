/*
 * Publishes the C++ types under one QML module name and creates the screen object that QML sees as
 * a singleton. Registration has to come before the engine loads a file importing the module. After
 * an object has been created, a queued call refreshes the safe-area margins. Languages are
 * installed by a separate call that goes straight to the language service.
 */
#include "VXFramework.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml>

#include "VXCompGraphCalc.h"
#include "VXDevice.h"
#include "VXDeviceEventID.h"
#include "VXDeviceList.h"
#include "VXEQGraphCalc.h"
#include "VXFirmwareUpdater.h"
#include "VXLanguageSelector.h"
#include "VXLanguageSelectorService.h"
#include "VXScreen.h"
#include "VXSystemEvent.h"

QPointer<VXScreen> g_pVXScreen;

namespace {

constexpr const char* kUri = "vxframework";

}  // namespace

void VXFramework::initialize(QGuiApplication* application, QQmlApplicationEngine* engine,
                             QUrl url) {
  qmlRegisterType<VXDeviceList>(kUri, 1, 0, "VXDeviceList");
  qmlRegisterType<VXDevice>(kUri, 1, 0, "VXDevice");
  qmlRegisterType<VXDeviceEventID>(kUri, 1, 0, "VXDeviceEventID");
  qmlRegisterType<VXFirmwareUpdater>(kUri, 1, 0, "VXFirmwareUpdater");
  qmlRegisterType<VXCompGraphCalc>(kUri, 1, 0, "VXCompGraphCalc");
  qmlRegisterType<VXEQGraphCalc>(kUri, 1, 0, "VXEQGraphCalc");
  qmlRegisterType<VXSystemEvent>(kUri, 1, 0, "VXSystemEvent");
  qmlRegisterType<VXLanguageSelector>(kUri, 1, 0, "VXLanguageSelector");

  g_pVXScreen = new VXScreen(engine);
  // The engine is the parent; no QML engine may delete it.
  QQmlEngine::setObjectOwnership(g_pVXScreen, QQmlEngine::CppOwnership);
  // The provider returns the object made above instead of a new one, so C++ and QML share one
  // screen.
  qmlRegisterSingletonType<VXScreen>(
      kUri, 1, 0, "VXScreen", [](QQmlEngine*, QJSEngine*) -> QObject* { return g_pVXScreen; });

  // The application is the context object, so the queued slot runs in its thread's event loop,
  // after the emitting call has gone on. The url is captured by value because initialize has
  // returned by then.
  QObject::connect(
      engine, &QQmlApplicationEngine::objectCreated, application,
      [url](QObject* object, const QUrl& objectUrl) {
        // A failed load of the main file is the application's own case.
        if (object == nullptr && objectUrl == url) return;
        if (g_pVXScreen != nullptr) g_pVXScreen->updateSafeAreaMargins();
      },
      Qt::QueuedConnection);
}

void VXFramework::installLanguages(const QString& defaultLanguage, const QString& directory,
                                   const QVariantMap& languages) {
  // This selects the default language at once, so QML loaded afterwards can start with translated
  // texts.
  VXLanguageSelectorService::instance().install(defaultLanguage, directory, languages);
}
