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
// waiter.
//
// It works beside the Qt platform plug-in rather than instead of it: on the
// main thread of a QGuiApplication each pass also runs, without waiting, a
// dispatcher of the platform plug-in's own making, which reads the window
// system (xcb, offscreen, minimal …) and delivers its queued events; the
// plug-in wakes this dispatcher when it queues more. Socket notifiers are
// served too (see SocketNotifierSet.h).

#include <CoreFoundation/CFRunLoop.h>
#include <PlatformQt/SocketNotifierSet.h>

#include <QAbstractEventDispatcher>
#include <atomic>
#include <memory>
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

  // The platform plug-in's events, then posted events, ready sockets and due
  // timers; true when it delivered any of them but posted events.
  bool runPass(QEventLoop::ProcessEventsFlags flags);
  bool runPlatformPass(QEventLoop::ProcessEventsFlags flags);
  Timer* find(int timerId);
  uint64_t nextTimerDeadline() const;
  bool fireDueTimers();

  const CFRunLoopRef runLoop_;
  // In registration order, so timers due at one instant fire in that order.
  std::vector<Timer> timers_;
  std::atomic<bool> interrupted_{false};
  SocketNotifierSet sockets_;
  // Made at the first pass that finds the platform plug-in loaded.
  std::unique_ptr<QAbstractEventDispatcher> platform_;
  bool platformLooked_ = false;
  std::atomic<QAbstractEventDispatcher*> platformForWakeUps_{nullptr};  // from any thread
};

}  // namespace platform::qt
