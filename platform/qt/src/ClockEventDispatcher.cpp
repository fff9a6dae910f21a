#include <PlatformCF/HostedRunLoop.h>
#include <PlatformClock/PlatformClock.h>
#include <PlatformQt/ClockEventDispatcher.h>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformintegration.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimerEvent>
#include <algorithm>

namespace clk = platform::clock;

namespace platform::qt {

namespace {

constexpr uint64_t kNanosPerMs = 1'000'000;

uint64_t intervalNanos(qint64 intervalMs) {
  return intervalMs <= 0 ? 0 : uint64_t(intervalMs) * kNanosPerMs;
}

}  // namespace

ClockEventDispatcher::ClockEventDispatcher(QObject* parent)
    : QAbstractEventDispatcher(parent), runLoop_(CFRunLoopGetCurrent()), sockets_(runLoop_) {
  CFRetain(runLoop_);
}

ClockEventDispatcher::~ClockEventDispatcher() {
  platformForWakeUps_ = nullptr;
  CFRelease(runLoop_);
}

bool ClockEventDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags) {
  emit awake();
  // Taken before anything is looked at, so a post, a window-system event or
  // an interrupt made after that look ends the wait below; an interrupt made
  // before it is in the flag, which only a pass that saw it clears.
  const uint64_t ticket = platform::runloop::wakeTicket(runLoop_);
  bool handled = runPass(flags);
  const bool interrupted = interrupted_.exchange(false);
  const bool wait = flags.testFlag(QEventLoop::WaitForMoreEvents) && !handled && !interrupted;
  const bool watchSockets = wait && !flags.testFlag(QEventLoop::ExcludeSocketNotifiers);
  if (wait) emit aboutToBlock();
  if (watchSockets) sockets_.startWatching();
  const uint64_t deadline = wait ? nextTimerDeadline() : clk::nowNanos();
  handled |= platform::runloop::runHostedPass(kCFRunLoopDefaultMode, deadline, ticket);
  if (watchSockets) sockets_.stopWatching();
  if (wait) {
    emit awake();
    handled |= runPass(flags);
  }
  return handled;
}

bool ClockEventDispatcher::runPass(QEventLoop::ProcessEventsFlags flags) {
  bool handled = runPlatformPass(flags);
  QCoreApplication::sendPostedEvents();
  if (!flags.testFlag(QEventLoop::ExcludeSocketNotifiers)) handled |= sockets_.activateReady();
  handled |= fireDueTimers();
  return handled;
}

bool ClockEventDispatcher::runPlatformPass(QEventLoop::ProcessEventsFlags flags) {
  if (!platformLooked_) {
    const QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return false;
    platformLooked_ = true;
    // Window-system events belong to the GUI thread alone; a QCoreApplication
    // has no platform plug-in.
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    if (qobject_cast<const QGuiApplication*>(app) != nullptr && integration != nullptr &&
        QThread::currentThread() == app->thread()) {
      platform_.reset(integration->createEventDispatcher());
      platformForWakeUps_ = platform_.get();
    }
  }
  if (platform_ == nullptr) return false;
  // It never waits: the wait is this dispatcher's, on the platform clock. It
  // has no timers or notifiers of its own, all are registered here.
  return platform_->processEvents(flags & ~QEventLoop::WaitForMoreEvents);
}

void ClockEventDispatcher::registerSocketNotifier(QSocketNotifier* notifier) {
  sockets_.add(notifier);
}

void ClockEventDispatcher::unregisterSocketNotifier(QSocketNotifier* notifier) {
  sockets_.remove(notifier);
}

void ClockEventDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                                         QObject* object) {
  timers_.push_back(
      {timerId, interval, timerType, object, clk::deadlineAfter(intervalNanos(interval)), false});
}

bool ClockEventDispatcher::unregisterTimer(int timerId) {
  auto it = std::find_if(timers_.begin(), timers_.end(),
                         [&](const Timer& timer) { return timer.id == timerId; });
  if (it == timers_.end()) return false;
  timers_.erase(it);
  return true;
}

bool ClockEventDispatcher::unregisterTimers(QObject* object) {
  const auto removed =
      std::erase_if(timers_, [&](const Timer& timer) { return timer.object == object; });
  return removed != 0;
}

QList<QAbstractEventDispatcher::TimerInfo> ClockEventDispatcher::registeredTimers(
    QObject* object) const {
  QList<TimerInfo> infos;
  for (const Timer& timer : timers_)
    if (timer.object == object) infos.push_back({timer.id, int(timer.intervalMs), timer.type});
  return infos;
}

int ClockEventDispatcher::remainingTime(int timerId) {
  const Timer* timer = find(timerId);
  if (timer == nullptr) return -1;
  const uint64_t now = clk::nowNanos();
  if (timer->deadline <= now) return 0;
  // Rounded up, so a timer reported due in 0 ms is due.
  return int((timer->deadline - now + kNanosPerMs - 1) / kNanosPerMs);
}

void ClockEventDispatcher::wakeUp() {
  // The platform plug-in wakes this dispatcher when it has queued events;
  // its own dispatcher may take them only once woken too (glib's does).
  if (QAbstractEventDispatcher* platform = platformForWakeUps_.load()) platform->wakeUp();
  CFRunLoopWakeUp(runLoop_);
}

void ClockEventDispatcher::interrupt() {
  interrupted_ = true;
  wakeUp();
}

ClockEventDispatcher::Timer* ClockEventDispatcher::find(int timerId) {
  auto it = std::find_if(timers_.begin(), timers_.end(),
                         [&](const Timer& timer) { return timer.id == timerId; });
  return it == timers_.end() ? nullptr : &*it;
}

uint64_t ClockEventDispatcher::nextTimerDeadline() const {
  uint64_t next = clk::kNever;
  for (const Timer& timer : timers_)
    if (!timer.firing) next = std::min(next, timer.deadline);
  return next;
}

bool ClockEventDispatcher::fireDueTimers() {
  const uint64_t now = clk::nowNanos();
  std::vector<std::pair<uint64_t, int>> due;  // deadline, id
  for (const Timer& timer : timers_)
    if (!timer.firing && timer.deadline <= now) due.emplace_back(timer.deadline, timer.id);
  std::stable_sort(due.begin(), due.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  bool fired = false;
  for (const auto& [deadline, id] : due) {
    // An earlier timer's handler may have stopped or restarted this one.
    Timer* timer = find(id);
    if (timer == nullptr || timer->firing || timer->deadline > now) continue;
    // On its grid while it keeps up; from now once it has fallen behind.
    const uint64_t interval = intervalNanos(timer->intervalMs);
    timer->deadline += interval;
    if (timer->deadline <= now && interval != 0) timer->deadline = now + interval;
    timer->firing = true;
    QObject* object = timer->object;
    QTimerEvent event(id);
    QCoreApplication::sendEvent(object, &event);
    fired = true;
    if (Timer* still = find(id)) still->firing = false;
  }
  return fired;
}

}  // namespace platform::qt
