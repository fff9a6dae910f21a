#pragma once
// For tests of a Qt loop on the clock event dispatcher: runs the calling
// thread's Qt loop until pred() holds, looking again every 10 ms of the
// platform clock. On the virtual clock a helper moves the clock on a
// millisecond at a time whenever the loop waits (AdvancingAround.h). It gives
// up after a minute of real time, for a display that never answers.

#include <PlatformClock/PlatformClock.h>
#include <PlatformClockTesting/AdvancingAround.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>

namespace platform::qt::testing {

template <class Predicate>
bool runQtLoopUntil(Predicate pred) {
  auto loop = [&] {
    QTimer lookAgain;
    lookAgain.start(10);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!pred() && std::chrono::steady_clock::now() < giveUp)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return pred();
  };
  return platform::clock::isVirtual() ? platform::clock::testing::advancingAround(loop) : loop();
}

}  // namespace platform::qt::testing
