/*
 * Queues change reports and delivers them one at a time to matching listeners on a single thread,
 * started by the first report. One lock guards the listeners, the queue and the state of the call
 * in progress; it is released around each listener call, so listeners may add, remove or notify.
 * Waiters on work_ are the thread itself, while remove and drain wait on idle_.
 */
#include <PlatformClock/PlatformClock.h>
#include <PlatformCoreAudio/PropertyListeners.h>

#include <algorithm>

namespace platform::coreaudio {

namespace {

bool sameAddress(const AudioObjectPropertyAddress& a, const AudioObjectPropertyAddress& b) {
  return a.mSelector == b.mSelector && a.mScope == b.mScope && a.mElement == b.mElement;
}

// The wildcard counts on either side, so a report with a wildcard scope also reaches a listener
// for one particular scope.
bool fieldMatches(UInt32 wanted, UInt32 changed, UInt32 wildcard) {
  return wanted == wildcard || changed == wildcard || wanted == changed;
}

bool matches(const AudioObjectPropertyAddress& wanted, const AudioObjectPropertyAddress& changed) {
  return fieldMatches(wanted.mSelector, changed.mSelector, kAudioObjectPropertySelectorWildcard) &&
         fieldMatches(wanted.mScope, changed.mScope, kAudioObjectPropertyScopeWildcard) &&
         fieldMatches(wanted.mElement, changed.mElement, kAudioObjectPropertyElementWildcard);
}

}  // namespace

PropertyListeners::~PropertyListeners() {
  {
    std::lock_guard lock(lock_);
    // Reports still queued are dropped, as run checks this flag before it takes the next one.
    stopping_ = true;
    clock::notifyAll(work_);
  }
  if (thread_.joinable()) thread_.join();
}

bool PropertyListeners::same(const Listener& listener, AudioObjectID id,
                             const AudioObjectPropertyAddress& address,
                             AudioObjectPropertyListenerProc proc, void* clientData) {
  return listener.object == id && sameAddress(listener.address, address) && listener.proc == proc &&
         listener.clientData == clientData;
}

bool PropertyListeners::onNotificationThread() const {
  // Before the first report thread_ has the empty id, which no running thread shares, so the
  // answer is false. Callers hold lock_, under which notify assigns the thread.
  return std::this_thread::get_id() == thread_.get_id();
}

bool PropertyListeners::add(AudioObjectID id, const AudioObjectPropertyAddress& address,
                            AudioObjectPropertyListenerProc proc, void* clientData) {
  std::lock_guard lock(lock_);
  for (const Listener& listener : listeners_) {
    if (same(listener, id, address, proc, clientData)) return false;
  }
  listeners_.push_back({id, address, proc, clientData, nextSerial_++});
  return true;
}

bool PropertyListeners::remove(AudioObjectID id, const AudioObjectPropertyAddress& address,
                               AudioObjectPropertyListenerProc proc, void* clientData) {
  std::unique_lock lock(lock_);
  const bool found = std::erase_if(listeners_, [&](const Listener& l) {
                       return same(l, id, address, proc, clientData);
                     }) != 0;
  // Tested even when nothing was erased, as removeObject may have taken the entry while its call
  // still runs. On the notification thread the wait would be for itself.
  if (calling_ && same(call_, id, address, proc, clientData) && !onNotificationThread()) {
    const std::uint64_t call = callCount_;
    // The count tells this call from a later one: if call 7 ends and call 8 begins before the
    // waiter wakes, calling_ is true again but the wait still ends.
    clock::wait(lock, idle_, [&] { return !calling_ || callCount_ != call; });
  }
  return found;
}

// Does not wait for a call in progress: the registry holds its own lock here, and the listener may
// need it.
void PropertyListeners::removeObject(AudioObjectID id) {
  std::lock_guard lock(lock_);
  std::erase_if(listeners_, [id](const Listener& l) { return l.object == id; });
}

size_t PropertyListeners::count() {
  std::lock_guard lock(lock_);
  return listeners_.size();
}

void PropertyListeners::notify(AudioObjectID id,
                               std::span<const AudioObjectPropertyAddress> changed) {
  std::lock_guard lock(lock_);
  // The addresses are copied, so the caller's array may go. The next serial marks the report's
  // moment, and listeners added later do not hear of it.
  reports_.push_back({id, {changed.begin(), changed.end()}, nextSerial_});
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  clock::notifyAll(work_);
}

void PropertyListeners::drain() {
  std::unique_lock lock(lock_);
  // A listener that drains would otherwise wait for its own delivery to end.
  if (onNotificationThread()) return;
  clock::wait(lock, idle_, [&] { return reports_.empty() && !delivering_; });
}

void PropertyListeners::run() {
  std::unique_lock lock(lock_);
  for (;;) {
    clock::wait(lock, work_, [&] { return stopping_ || !reports_.empty(); });
    if (stopping_) return;
    const Report report = std::move(reports_.front());
    reports_.pop_front();
    // Covers the time after the report has left the queue, when drain would otherwise see an empty
    // queue and return too early.
    delivering_ = true;
    deliver(lock, report);
    delivering_ = false;
    // A plain notify: a waiter may hold a lock that the next listener takes,
    // so it must not queue behind this thread on the virtual clock.
    if (reports_.empty()) idle_.notify_all();
  }
}

void PropertyListeners::deliver(std::unique_lock<std::mutex>& lock, const Report& report) {
  std::vector<AudioObjectPropertyAddress> heard;
  std::uint64_t after = 0;
  for (;;) {
    // Listeners may come and go during each call, so look up the next one
    // afresh; registration order is serial order.
    const auto next = std::find_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) {
      // With serials 3, 5 and 8 and a report made when 8 was next, 3 and 5 are called in turn and
      // 8 is passed over.
      return l.serial > after && l.serial < report.listenersBefore && l.object == report.object;
    });
    if (next == listeners_.end()) return;
    after = next->serial;
    heard.clear();
    for (const AudioObjectPropertyAddress& address : report.addresses) {
      if (matches(next->address, address)) heard.push_back(address);
    }
    if (heard.empty()) continue;
    // A copy, because listeners_ may change or move its storage once the lock is released.
    const Listener call = *next;
    call_ = call;
    calling_ = true;
    ++callCount_;
    lock.unlock();
    call.proc(report.object, UInt32(heard.size()), heard.data(), call.clientData);
    lock.lock();
    calling_ = false;
    idle_.notify_all();
  }
}

}  // namespace platform::coreaudio
