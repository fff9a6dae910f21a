// The QK Controller's entry point.

#include <ApplicationQmlTypes.h>
#include <PlatformQt/ClockEventDispatcher.h>
#include <PlatformRoot/SimulatedRoot.h>
#include <QuickToolkit.h>
#include <VXFramework.h>
#include <sim/SimulatedComputer.h>

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageReader>
#include <QQmlApplicationEngine>
#include <QQuick3D>
#include <QSettings>
#include <QSurfaceFormat>
#include <memory>

#include "ApplicationCount.h"
#include "ControllerConsole.h"
#include "ParameterModelBridge.h"
#include "PreventAppNap.h"

#ifndef QKCONTROLLER_ROOT_URL
#define QKCONTROLLER_ROOT_URL "qrc:/main.qml"
#endif

namespace {

const char* const kFonts[] = {":/font/NotoSansCJKjp-Regular.otf", ":/font/NotoSansCJKjp-Bold.otf",
                              ":/font/NotoSansSC-Regular.otf", ":/font/NotoSansSC-Bold.otf"};

// The user's preferences, caches and data below the simulated computer's
// home, where the platform keeps them, and the system's preferences below its
// root, so that nothing reaches the real home. Without a simulated root the
// platform's own folders stay.
void useFoldersOfSimulatedComputer() {
  const QString home = QString::fromStdString(platform::hostPath("~/Library"));
  if (home.isEmpty()) return;
  const QString system = QString::fromStdString(platform::hostPath("/Library/Preferences"));
  for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    QSettings::setPath(format, QSettings::UserScope, home + "/Preferences");
    QSettings::setPath(format, QSettings::SystemScope, system);
  }
  qputenv("XDG_CONFIG_HOME", (home + "/Preferences").toLocal8Bit());
  qputenv("XDG_CACHE_HOME", (home + "/Caches").toLocal8Bit());
  qputenv("XDG_DATA_HOME", (home + "/Application Support").toLocal8Bit());
}

// This platform's fonts come from its Noto CJK collections, whose families
// are named apart from the single-language fonts the application carries.
void substituteNotoFamilies() {
  QFont::insertSubstitution(QStringLiteral("Noto Sans SC"), QStringLiteral("Noto Sans CJK SC"));
  QFont::insertSubstitution(QStringLiteral("Noto Sans CJK jp"), QStringLiteral("Noto Sans CJK JP"));
}

}  // namespace

int main(int argc, char* argv[]) {
  const PreventAppNap preventAppNap;
  if (applicationCount() > 1) return 0;
  qputenv("QT_LOGGING_RULES", "qml=false");
  registerApplicationQmlTypes();
  QuickToolkit::registerTypesInQml();
  QImageReader::setAllocationLimit(0);
  // High-DPI scaling is always on in Qt 6; the attribute is kept for the
  // platforms the application also builds for.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
#pragma GCC diagnostic pop

  // The device layer's run-loop sources run on the platform clock's
  // dispatcher, and the computer the application runs on is simulated here.
  QCoreApplication::setEventDispatcher(new platform::qt::ClockEventDispatcher);
  sim::Machine machine;
  const std::unique_ptr<sim::SimulatedComputer> computer =
      sim::SimulatedComputer::startFromEnvironment(machine);
  const std::shared_ptr<sim::SimulationConsole> console =
      startControllerConsole(computer.get(), machine);
  useFoldersOfSimulatedComputer();

  auto application = std::make_unique<QGuiApplication>(argc, argv);
  if (console != nullptr) letControllerConsoleSeeWindows(application.get());
  qputenv("QML_USE_GLYPHCACHE_WORKAROUND", "1");
  qputenv("QT_ENABLE_GLYPH_CHACHE_WORKAROUND", "1");
  QSurfaceFormat::setDefaultFormat(QQuick3D::idealSurfaceFormat());
  QCoreApplication::setOrganizationName(QStringLiteral("Velmor"));
  QCoreApplication::setOrganizationDomain(QStringLiteral("velmor.com"));
  QCoreApplication::setApplicationName(QStringLiteral("Velmor QK Controller"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QKCONTROLLER_VERSION));
  for (const char* font : kFonts) QFontDatabase::addApplicationFont(QString::fromUtf8(font));
  substituteNotoFamilies();

  auto engine = std::make_unique<QQmlApplicationEngine>();
  auto url = std::make_unique<QUrl>(QStringLiteral(QKCONTROLLER_ROOT_URL));
  VXFramework::initialize(application.get(), engine.get(), *url);
  VXFramework::installLanguages(kDefaultLanguage, kTranslationFolder, applicationLanguages());
  QObject::connect(
      engine.get(), &QQmlApplicationEngine::objectCreated, application.get(),
      [root = *url](QObject* object, const QUrl& created) {
        if (object == nullptr && created == root) QCoreApplication::exit(-1);
      },
      Qt::QueuedConnection);
  // The shell starts the device layer once its splash is drawn.
  ParameterModelBridge::setDeviceLayerStartDeferred(true);
  // A real audio server has run since the computer started; the simulated
  // one starts beside the application, and the device layer's first listing
  // waits for it, so that it finds each mixer's audio device at once.
  if (computer != nullptr) {
    ParameterModelBridge::holdDeviceLayerStart();
    computer->whenAudioServed([context = application.get()] {
      QMetaObject::invokeMethod(context, &ParameterModelBridge::releaseDeviceLayerStart,
                                Qt::QueuedConnection);
    });
  }
  engine->load(*url);
  // A root that failed to load ends the loop with -1; the process still ends
  // normally, so the loop's result is not passed on.
  QCoreApplication::exec();

  if (computer != nullptr) computer->dropAudioServedCalls();
  url.reset();
  engine.reset();
  application.reset();
  if (console != nullptr) stopControllerConsole(*console, machine);
  return 0;
}
