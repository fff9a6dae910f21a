#pragma once
// Qt's animations and QML Timers on the platform clock. Qt's unified
// animation timer takes the time from the installed animation driver while
// that runs; otherwise, and whenever only pauses run (as a QML Timer is),
// it stops the driver and reads the real clock, so a QML Timer would fire in
// real time even where the thread's QTimers run on the virtual clock. This
// driver reads the platform clock, advances every 16 ms of it on a QTimer
// (on the clock itself under ClockEventDispatcher), and once started it
// keeps running, so the unified timer never falls back on the real clock.
// Install it on the thread the animations run on before a window's render
// loop could install one of its own; it uninstalls itself when destroyed.

#include <QAbstractAnimation>
#include <QTimer>
#include <cstdint>

namespace platform::qt::testing {

class ClockAnimationDriver : public QAnimationDriver {
 public:
  explicit ClockAnimationDriver(QObject* parent = nullptr);

  qint64 elapsed() const override;

 protected:
  void start() override;
  void stop() override {}

 private:
  QTimer tick_;
  uint64_t startedAt_ = 0;
};

}  // namespace platform::qt::testing
