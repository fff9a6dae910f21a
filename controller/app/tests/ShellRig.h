#pragma once
// The real shell (qrc:/main.qml) in an application engine on the display,
// over the bridge rig's simulated mixers on virtual time: the shell's own
// timers and animations, the bridge's and the mixers' all run on the
// platform clock. The shell's settings file is the test's own, written
// before the shell starts. The program makes the one application with
// makeShellApplication.

#include <PlatformQtTesting/ClockAnimationDriver.h>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QVariantMap>
#include <memory>

#include "BridgeRig.h"

namespace apptest {

// The program's application as the controller's main makes it: on the
// platform clock, with the controller's names and QML types.
std::unique_ptr<QGuiApplication> makeShellApplication(int& argc, char** argv);

class ShellTest : public BridgeTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the keys into the settings file the shell will read.
  void storeSettings(const QVariantMap& values);
  // Loads the shell; the virtual time it was loaded at.
  uint64_t startShell();
  // The same with another root in its place (a benchmark's baseline).
  uint64_t startShell(const QUrl& root);
  void stopShell();

  QQuickWindow* shell() const { return shell_; }
  // The window's property as an object (its items are aliases).
  QObject* shellItem(const char* name) const;
  bool shellFlag(const char* name) const;
  // A call of one of the window's functions.
  QVariant callShell(const char* function);

  // Virtual milliseconds since the shell was loaded.
  uint64_t msSinceStart() const;

 private:
  std::unique_ptr<platform::qt::testing::ClockAnimationDriver> animations_;
  std::unique_ptr<QQmlApplicationEngine> engine_;
  QQuickWindow* shell_ = nullptr;
  uint64_t startedAt_ = 0;
  QTemporaryDir preferences_;
};

}  // namespace apptest
