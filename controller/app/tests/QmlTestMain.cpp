// The Qt Quick Test runner of the application's QML: the application's own
// event dispatcher, its native types registered as its main registers them,
// the framework's module and languages, and the device rig as QKTestRig.

#include <ApplicationQmlTypes.h>
#include <GmPreset.h>
#include <PlatformQt/ClockEventDispatcher.h>
#include <QuickToolkit.h>
#include <VXFramework.h>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml>
#include <QtQuickTest>
#include <memory>

#include "GlDriverPreload.h"
#include "QKTestRig.h"

class QmlTestSetup : public QObject {
  Q_OBJECT

 public slots:
  void applicationAvailable() {
    registerApplicationQmlTypes();
    QuickToolkit::registerTypesInQml();
    // The framework registers its module while it takes the application's
    // engine; the tests' engines then find its types and its screen.
    frameworkEngine_ = std::make_unique<QQmlApplicationEngine>();
    VXFramework::initialize(qGuiApp, frameworkEngine_.get(), QUrl());
    VXFramework::installLanguages(kDefaultLanguage, kTranslationFolder, applicationLanguages());
    rig_ = std::make_unique<QKTestRig>(QDir(QML_TEST_SCREENSHOT_DIR));
    // The presets a first start installs are the application bundle's.
    GmPreset::setExecutableFolderForTesting(QStringLiteral(QKCONTROLLER_EXECUTABLE_DIR));
    qmlRegisterSingletonInstance("qktest", 1, 0, "QKTestRig", rig_.get());
  }
  void cleanupTestCase() {
    rig_.reset();
    frameworkEngine_.reset();
  }

 private:
  std::unique_ptr<QQmlApplicationEngine> frameworkEngine_;
  std::unique_ptr<QKTestRig> rig_;
};

int main(int argc, char** argv) {
  runWithTheGlDriverPreloaded(argv);
  QCoreApplication::setEventDispatcher(new platform::qt::ClockEventDispatcher);
  QmlTestSetup setup;
  return quick_test_main_with_setup(argc, argv, "QKController", QML_TEST_SOURCE_DIR, &setup);
}

#include "QmlTestMain.moc"
