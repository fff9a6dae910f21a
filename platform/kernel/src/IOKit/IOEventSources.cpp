// The event sources: the base, command gates and timers.
#include <IOKit/IOCommandGate.h>
#include <IOKit/IOTimerEventSource.h>
#include <IOKit/IOWorkLoop.h>
#include <PlatformClock/PlatformClock.h>
#include <PlatformKernel/FaultInjection.h>

namespace clk = platform::clock;

OSDefineMetaClassAndAbstractStructors(IOEventSource, OSObject)
OSDefineMetaClassAndStructors(IOCommandGate, IOEventSource)
OSDefineMetaClassAndStructors(IOTimerEventSource, IOEventSource)

bool IOEventSource::init(OSObject* owner, Action action) {
  if (!OSObject::init()) return false;
  owner_ = owner;
  action_ = action;
  return true;
}

void IOEventSource::enable() {
  enabled_ = true;
}

void IOEventSource::disable() {
  enabled_ = false;
}

void IOEventSource::setWorkLoop(IOWorkLoop* workLoop) {
  workLoop_ = workLoop;
}

// Shared by the factories. The action is stored under the base class's function type and has to be
// cast back to its real type before it is called. If init fails, the object is released and the
// result is null.
template <class Source, class SourceAction>
static Source* makeSource(OSObject* owner, SourceAction action) {
  Source* source = new Source;
  if (!source->init(owner, reinterpret_cast<IOEventSource::Action>(action))) {
    source->release();
    return nullptr;
  }
  return source;
}

namespace faults = platform::kernel::faults;

IOCommandGate* IOCommandGate::commandGate(OSObject* owner, Action action) {
  if (faults::shouldFail(faults::Kind::CommandGate)) return nullptr;
  return makeSource<IOCommandGate>(owner, action);
}

// Runs the action with the work loop's gate closed, which keeps it apart from other work behind
// the same gate, and passes on the action's result.
IOReturn IOCommandGate::runAction(Action action, void* arg0, void* arg1, void* arg2, void* arg3) {
  if (!action) return kIOReturnBadArgument;
  // The pointer is read once, so the gate that gets opened is the one that was closed, even if
  // setWorkLoop runs in between.
  IOWorkLoop* loop = workLoop_.load();
  if (!loop) return kIOReturnNotReady;
  loop->closeGate();
  IOReturn result = action(owner_, arg0, arg1, arg2, arg3);
  loop->openGate();
  return result;
}

IOReturn IOCommandGate::runCommand(void* arg0, void* arg1, void* arg2, void* arg3) {
  return runAction(reinterpret_cast<Action>(action_), arg0, arg1, arg2, arg3);
}

IOReturn IOCommandGate::commandSleep(void* event, UInt32 interruptible) {
  return commandSleep(event, clk::kNever, interruptible);
}

IOReturn IOCommandGate::commandSleep(void* event, AbsoluteTime deadline, UInt32) {
  IOWorkLoop* loop = workLoop_.load();
  // Sleeping gives up the gate for a while, so the caller has to be inside it.
  if (!loop || !loop->inGate()) return kIOReturnNotReady;
  return loop->sleepGate(event, deadline);
}

void IOCommandGate::commandWakeup(void* event, bool oneThread) {
  if (IOWorkLoop* loop = workLoop_.load()) loop->wakeupGate(event, oneThread);
}

IOTimerEventSource* IOTimerEventSource::timerEventSource(OSObject* owner, Action action) {
  if (faults::shouldFail(faults::Kind::TimerSource)) return nullptr;
  return makeSource<IOTimerEventSource>(owner, action);
}

IOReturn IOTimerEventSource::wakeAtTime(AbsoluteTime deadline) {
  IOWorkLoop* loop = workLoop_.load();
  if (!loop) return kIOReturnNoResources;
  // Stored before the signal, so that the loop sees the new deadline when it wakes. A second call
  // replaces the first deadline; there is no queue.
  deadline_.store(deadline);
  loop->signalWorkAvailable();
  return kIOReturnSuccess;
}

IOReturn IOTimerEventSource::setTimeout(UInt32 interval, UInt32 scaleFactor) {
  // Widened before multiplying: 5000 ms times 1000000 is 5000000000 ns, more than 32 bits can
  // hold.
  return wakeAtTime(clk::deadlineAfter(static_cast<UInt64>(interval) * scaleFactor));
}

IOReturn IOTimerEventSource::setTimeoutMS(UInt32 ms) {
  return setTimeout(ms, 1000000);
}

IOReturn IOTimerEventSource::setTimeoutUS(UInt32 us) {
  return setTimeout(us, 1000);
}

// Only resets the deadline. It does not wait for an action that is already running.
void IOTimerEventSource::cancelTimeout() {
  deadline_.store(clk::kNever);
}

bool IOTimerEventSource::isScheduled() const {
  return deadline_.load() != clk::kNever;
}

void IOTimerEventSource::checkForWork(UInt64 now) {
  UInt64 deadline = deadline_.load();
  // The exchange claims the deadline and fails if wakeAtTime or cancelTimeout changed it after the
  // load, so a timer that was moved does not fire early. Clearing it before the call lets the
  // action set the timer again. At now 100 a deadline of 90 fires and one of 110 waits.
  if (deadline <= now && deadline_.compare_exchange_strong(deadline, clk::kNever) && action_) {
    reinterpret_cast<Action>(action_)(owner_, this);
  }
}
