// The shell's tests: one application for the whole program, on the
// platform clock's dispatcher, with the application's names (its settings
// file is found by them) and its types registered as its main registers
// them; it draws with Mesa's software GL, as the QML tests do.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <memory>

#include "GlDriverPreload.h"
#include "ShellRig.h"

int main(int argc, char** argv) {
  runWithTheGlDriverPreloaded(argv);
  testing::InitGoogleTest(&argc, argv);
  auto application = apptest::makeShellApplication(argc, argv);
  const int result = RUN_ALL_TESTS();
  application.reset();
  return result;
}
