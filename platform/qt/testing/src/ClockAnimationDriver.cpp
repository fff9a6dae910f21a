/*
 * Ticks Qt's animations every 16 ms from a precise timer, while the time they see is whole
 * milliseconds of the platform clock since start(), or 0 when not running.
 */
#include <PlatformClock/PlatformClock.h>
#include <PlatformQtTesting/ClockAnimationDriver.h>

namespace platform::qt::testing {

namespace {

// The frame interval of Qt's own driver.
constexpr int kFrameMs = 16;

}  // namespace

ClockAnimationDriver::ClockAnimationDriver(QObject* parent) : QAnimationDriver(parent) {
  tick_.setTimerType(Qt::PreciseTimer);
  tick_.setInterval(kFrameMs);
  QObject::connect(&tick_, &QTimer::timeout, this, [this] { advance(); });
}

qint64 ClockAnimationDriver::elapsed() const {
  return isRunning() ? qint64((platform::clock::nowNanos() - startedAt_) / 1'000'000) : 0;
}

void ClockAnimationDriver::start() {
  if (isRunning()) return;
  // Set before the base start() makes isRunning() true, so elapsed() counts from this run.
  startedAt_ = platform::clock::nowNanos();
  tick_.start();
  QAnimationDriver::start();
}

}  // namespace platform::qt::testing
