/*
 * Runs the application's QML shell inside a test on the platform clock. The application is made
 * first, as its names decide which settings file is used; SetUp then redirects settings to a
 * temporary folder, storeSettings may fill it, and startShell loads the window that the accessors
 * read. TearDown stops the shell before the device rig.
 */
#include "ShellRig.h"

#include <ApplicationQmlTypes.h>
#include <PlatformClock/PlatformClock.h>
#include <PlatformQt/ClockEventDispatcher.h>
#include <QuickToolkit.h>
#include <VXFramework.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QSettings>

namespace apptest {

namespace {

const QUrl kShell(QStringLiteral("qrc:/main.qml"));

}  // namespace

std::unique_ptr<QGuiApplication> makeShellApplication(int& argc, char** argv) {
  // Qt takes a custom event dispatcher only before the application object exists.
  QCoreApplication::setEventDispatcher(new platform::qt::ClockEventDispatcher);
  auto application = std::make_unique<QGuiApplication>(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Velmor"));
  QCoreApplication::setOrganizationDomain(QStringLiteral("velmor.com"));
  QCoreApplication::setApplicationName(QStringLiteral("Velmor QK Controller"));
  registerApplicationQmlTypes();
  QuickToolkit::registerTypesInQml();
  return application;
}

void ShellTest::SetUp() {
  ASSERT_TRUE(preferences_.isValid());
  // The shell's settings go to the test's folder, never to the user's.
  qputenv("XDG_CONFIG_HOME", preferences_.path().toLocal8Bit());
  // A changed path reaches only QSettings objects made afterwards, so this precedes any the test
  // or shell creates.
  for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
      QSettings::setPath(format, scope, preferences_.path());
  }
  // The device layer's rig takes the program's application.
  BridgeTest::SetUp();
}

void ShellTest::TearDown() {
  stopShell();
  BridgeTest::TearDown();
}

void ShellTest::storeSettings(const QVariantMap& values) {
  QSettings settings;
  for (auto it = values.begin(); it != values.end(); ++it) settings.setValue(it.key(), it.value());
  settings.sync();
  ASSERT_EQ(settings.status(), QSettings::NoError);
}

uint64_t ShellTest::startShell() {
  return startShell(kShell);
}

// A failed load, or a root that is no window, leaves shell_ null and records a failure without
// ending the test, so callers check shell() themselves.
uint64_t ShellTest::startShell(const QUrl& root) {
  onMainAdvancing([&] {
    animations_ = std::make_unique<platform::qt::testing::ClockAnimationDriver>();
    animations_->install();
    engine_ = std::make_unique<QQmlApplicationEngine>();
    VXFramework::initialize(qGuiApp, engine_.get(), root);
    VXFramework::installLanguages(kDefaultLanguage, kTranslationFolder, applicationLanguages());
    // Taken just before the load, so msSinceStart() includes any virtual time the load takes.
    startedAt_ = platform::clock::nowNanos();
    engine_->load(root);
  });
  const QList<QObject*> roots = engine_->rootObjects();
  shell_ = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
  EXPECT_NE(shell_, nullptr) << root.toString().toStdString() << " did not load";
  return startedAt_;
}

void ShellTest::stopShell() {
  // TearDown calls this even when no shell was started or the test already stopped it.
  if (engine_ == nullptr) return;
  onMainAdvancing([&] {
    shell_ = nullptr;
    engine_.reset();
    // Objects left to deleteLater() go now, while the animation driver still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    animations_.reset();
  });
}

QObject* ShellTest::shellItem(const char* name) const {
  QObject* item = shell_ != nullptr ? shell_->property(name).value<QObject*>() : nullptr;
  EXPECT_NE(item, nullptr) << name;
  return item;
}

// An unknown property name also reads as false, just as a missing shell does.
bool ShellTest::shellFlag(const char* name) const {
  return shell_ != nullptr && shell_->property(name).toBool();
}

QVariant ShellTest::callShell(const char* function) {
  QVariant result;
  onMainAdvancing(
      [&] { QMetaObject::invokeMethod(shell_, function, Q_RETURN_ARG(QVariant, result)); });
  return result;
}

uint64_t ShellTest::msSinceStart() const {
  // Whole milliseconds, rounded down: 1999.9 ms reads as 1999.
  return (platform::clock::nowNanos() - startedAt_) / kMs;
}

}  // namespace apptest
