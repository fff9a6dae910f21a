// The Qt Quick Test runner of the application's QML: the application's own
// event dispatcher, its native types registered as its main registers them,
// the framework's module and languages, and the device rig as QKTestRig.

#include <ApplicationQmlTypes.h>
#include <PlatformQt/ClockEventDispatcher.h>
#include <QuickToolkit.h>
#include <VXFramework.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml>
#include <QtQuickTest>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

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

// Mesa's software GL driver is loaded with the program, not later: it keeps
// memory reachable from its own globals, which an unload would leave to the
// leak checker as lost; and loaded later, it and LLVM under it hold their
// thread-local storage in dynamic blocks, whose scan at exit now and then
// faults the leak checker ("Tracer caught signal 11"). The program runs
// itself again with the driver preloaded; the sanitizer's runtime then no
// longer comes first, which is harmless for a library that does not
// intercept.
void runWithTheGlDriverPreloaded(char** argv) {
  const char* preloaded = std::getenv("LD_PRELOAD");
  if (preloaded && std::strstr(preloaded, MESA_SOFTWARE_GL_DRIVER)) return;
  std::string preload = MESA_SOFTWARE_GL_DRIVER;
  if (preloaded && *preloaded) preload += std::string(":") + preloaded;
  setenv("LD_PRELOAD", preload.c_str(), 1);
  if (const char* options = std::getenv("ASAN_OPTIONS"))
    setenv("ASAN_OPTIONS", (std::string(options) + ":verify_asan_link_order=0").c_str(), 1);
  else
    setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
  execv("/proc/self/exe", argv);
}

int main(int argc, char** argv) {
  runWithTheGlDriverPreloaded(argv);
  QCoreApplication::setEventDispatcher(new platform::qt::ClockEventDispatcher);
  QmlTestSetup setup;
  return quick_test_main_with_setup(argc, argv, "QKController", QML_TEST_SOURCE_DIR, &setup);
}

#include "QmlTestMain.moc"
