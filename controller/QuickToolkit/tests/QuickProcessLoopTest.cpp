// A process started from QML through QuickProcess, on the application's own
// loop (the clock event dispatcher on the virtual clock, which nothing
// advances): its output and its end reach QML through the process's pipes
// alone, the same way every run.

#include <PlatformClock/PlatformClock.h>
#include <PlatformQt/ClockEventDispatcher.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <memory>

#include "QuickProcess.h"
#include "QuickToolkit.h"

// QProcess forks while the loop's descriptor watcher and the QML engine's
// threads run; the child only execs, which ThreadSanitizer cannot know.
extern "C" const char* __tsan_default_options() {
  return "die_after_fork=0";
}

namespace {

struct Outcome {
  QByteArray output;
  int readySignals = 0;
  int exitCode = -1;
  bool operator==(const Outcome&) const = default;
};

Outcome runProcessFromQml() {
  platform::clock::useVirtualClock();
  QCoreApplication::setEventDispatcher(new platform::qt::ClockEventDispatcher);
  int argc = 1;
  char name[] = "quicktoolkit_test";
  char* argv[] = {name, nullptr};
  Outcome outcome;
  {
    QCoreApplication app(argc, argv);
    QuickToolkit::registerTypesInQml();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
      import QtQml
      import QuickToolkit 1.0
      QuickProcess {
        property int readySignals: 0
        property int code: -1
        onReadyReadStandardOutput: readySignals++
        onFinished: (exitCode) => { code = exitCode; Qt.quit() }
        Component.onCompleted: start("/bin/sh", ["-c", "echo one; echo two; exit 3"])
      })",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    EXPECT_NE(object, nullptr) << component.errorString().toStdString();
    if (object == nullptr) return outcome;
    QObject::connect(&engine, &QQmlEngine::quit, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    app.exec();
    auto* process = qobject_cast<QuickToolkit::QuickProcess*>(object.get());
    outcome.output = process->readAllStandardOutput();
    outcome.readySignals = object->property("readySignals").toInt();
    outcome.exitCode = object->property("code").toInt();
  }
  platform::clock::useRealClock();
  return outcome;
}

TEST(QuickProcessOnTheLoop, QmlHearsOfTheOutputAndTheEndTheSameWayEveryRun) {
  const Outcome first = runProcessFromQml();
  EXPECT_EQ(first.output, "one\ntwo\n");
  EXPECT_GE(first.readySignals, 1);
  EXPECT_EQ(first.exitCode, 3);
  for (int run = 1; run < 5; ++run) {
    const Outcome again = runProcessFromQml();
    EXPECT_EQ(again.output, first.output) << "run " << run;
    EXPECT_EQ(again.exitCode, first.exitCode) << "run " << run;
  }
}

}  // namespace
