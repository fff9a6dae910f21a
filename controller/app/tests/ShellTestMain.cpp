// The shell's tests: one application for the whole program, on the
// platform clock's dispatcher, with the application's names (its settings
// file is found by them) and its types registered as its main registers
// them; it draws with Mesa's software GL, as the QML tests do.

#include <ApplicationQmlTypes.h>
#include <PlatformQt/ClockEventDispatcher.h>
#include <QuickToolkit.h>
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <memory>

#include "GlDriverPreload.h"

int main(int argc, char** argv) {
  runWithTheGlDriverPreloaded(argv);
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication::setEventDispatcher(new platform::qt::ClockEventDispatcher);
  auto application = std::make_unique<QGuiApplication>(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Velmor"));
  QCoreApplication::setOrganizationDomain(QStringLiteral("velmor.com"));
  QCoreApplication::setApplicationName(QStringLiteral("Velmor QK Controller"));
  registerApplicationQmlTypes();
  QuickToolkit::registerTypesInQml();
  const int result = RUN_ALL_TESTS();
  application.reset();
  return result;
}
