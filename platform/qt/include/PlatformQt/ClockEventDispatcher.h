#pragma once
// The Qt event dispatcher of a thread whose Qt loop runs on the platform
// clock and hosts the thread's CF run loop. Not a platform API: ours, for
// the Linux build.
//
// Make it on the thread it serves and install it before the application
// object is made:
//   QCoreApplication::setEventDispatcher(new platform::qt::ClockEventDispatcher);
//   QGuiApplication app(argc, argv);
// Then QTimer, single-shot timers and QObject::startTimer run on the
// platform clock (real in use, virtual in tests), each at its exact
// interval whatever its timer type. Each pass of the Qt loop also fires the
// thread's due CF run-loop timers and performs its signalled sources in the
// default mode, and the loop waits on the platform clock, so an advance of
// the virtual clock wakes it and waits for it to settle like any other
// waiter. Socket notifiers are not supported.

#include <CoreFoundation/CFRunLoop.h>

#include <QAbstractEventDispatcher>
#include <atomic>
#include <vector>

namespace platform::qt {

class ClockEventDispatcher final : public QAbstractEventDispatcher {
  Q_OBJECT

 public:
  explicit ClockEventDispatcher(QObject* parent = nullptr);
  ~ClockEventDispatcher() override;

  bool processEvents(QEventLoop::ProcessEventsFlags flags) override;

  void registerSocketNotifier(QSocketNotifier* notifier) override;
  void unregisterSocketNotifier(QSocketNotifier* notifier) override;

  void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                     QObject* object) override;
  bool unregisterTimer(int timerId) override;
  bool unregisterTimers(QObject* object) override;
  QList<TimerInfo> registeredTimers(QObject* object) const override;
  int remainingTime(int timerId) override;

  void wakeUp() override;
  void interrupt() override;

 private:
  struct Timer {
    int id;
    qint64 intervalMs;
    Qt::TimerType type;
    QObject* object;
    uint64_t deadline;  // platform-clock nanoseconds
    bool firing;        // its event is being delivered
  };

  Timer* find(int timerId);
  uint64_t nextTimerDeadline() const;
  bool fireDueTimers();

  const CFRunLoopRef runLoop_;
  // In registration order, so timers due at one instant fire in that order.
  std::vector<Timer> timers_;
  std::atomic<bool> interrupted_{false};
};

}  // namespace platform::qt
