#include <PlatformClock/PlatformClock.h>
#include <PlatformCoreAudio/PropertyListeners.h>

#include <algorithm>

namespace platform::coreaudio {

namespace {

bool sameAddress(const AudioObjectPropertyAddress& a, const AudioObjectPropertyAddress& b) {
  return a.mSelector == b.mSelector && a.mScope == b.mScope && a.mElement == b.mElement;
}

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
    std::lock_guard lock(m_lock);
    m_stopping = true;
    clock::notifyAll(m_work);
  }
  if (m_thread.joinable()) m_thread.join();
}

bool PropertyListeners::same(const Listener& listener, AudioObjectID id,
                             const AudioObjectPropertyAddress& address,
                             AudioObjectPropertyListenerProc proc, void* clientData) {
  return listener.object == id && sameAddress(listener.address, address) && listener.proc == proc &&
         listener.clientData == clientData;
}

bool PropertyListeners::onNotificationThread() const {
  return std::this_thread::get_id() == m_thread.get_id();
}

bool PropertyListeners::add(AudioObjectID id, const AudioObjectPropertyAddress& address,
                            AudioObjectPropertyListenerProc proc, void* clientData) {
  std::lock_guard lock(m_lock);
  for (const Listener& listener : m_listeners) {
    if (same(listener, id, address, proc, clientData)) return false;
  }
  m_listeners.push_back({id, address, proc, clientData, m_nextSerial++});
  return true;
}

bool PropertyListeners::remove(AudioObjectID id, const AudioObjectPropertyAddress& address,
                               AudioObjectPropertyListenerProc proc, void* clientData) {
  std::unique_lock lock(m_lock);
  const bool found = std::erase_if(m_listeners, [&](const Listener& l) {
                       return same(l, id, address, proc, clientData);
                     }) != 0;
  if (m_calling && same(m_call, id, address, proc, clientData) && !onNotificationThread()) {
    const std::uint64_t call = m_callCount;
    clock::wait(lock, m_idle, [&] { return !m_calling || m_callCount != call; });
  }
  return found;
}

void PropertyListeners::removeObject(AudioObjectID id) {
  std::lock_guard lock(m_lock);
  std::erase_if(m_listeners, [id](const Listener& l) { return l.object == id; });
}

size_t PropertyListeners::count() {
  std::lock_guard lock(m_lock);
  return m_listeners.size();
}

void PropertyListeners::notify(AudioObjectID id,
                               std::span<const AudioObjectPropertyAddress> changed) {
  std::lock_guard lock(m_lock);
  m_reports.push_back({id, {changed.begin(), changed.end()}, m_nextSerial});
  if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
  clock::notifyAll(m_work);
}

void PropertyListeners::drain() {
  std::unique_lock lock(m_lock);
  if (onNotificationThread()) return;
  clock::wait(lock, m_idle, [&] { return m_reports.empty() && !m_delivering; });
}

void PropertyListeners::run() {
  std::unique_lock lock(m_lock);
  for (;;) {
    clock::wait(lock, m_work, [&] { return m_stopping || !m_reports.empty(); });
    if (m_stopping) return;
    const Report report = std::move(m_reports.front());
    m_reports.pop_front();
    m_delivering = true;
    deliver(lock, report);
    m_delivering = false;
    // A plain notify: a waiter may hold a lock that the next listener takes,
    // so it must not queue behind this thread on the virtual clock.
    if (m_reports.empty()) m_idle.notify_all();
  }
}

void PropertyListeners::deliver(std::unique_lock<std::mutex>& lock, const Report& report) {
  std::vector<AudioObjectPropertyAddress> heard;
  std::uint64_t after = 0;
  for (;;) {
    // Listeners may come and go during each call, so look up the next one
    // afresh; registration order is serial order.
    const auto next = std::find_if(m_listeners.begin(), m_listeners.end(), [&](const Listener& l) {
      return l.serial > after && l.serial < report.listenersBefore && l.object == report.object;
    });
    if (next == m_listeners.end()) return;
    after = next->serial;
    heard.clear();
    for (const AudioObjectPropertyAddress& address : report.addresses) {
      if (matches(next->address, address)) heard.push_back(address);
    }
    if (heard.empty()) continue;
    const Listener call = *next;
    m_call = call;
    m_calling = true;
    ++m_callCount;
    lock.unlock();
    call.proc(report.object, UInt32(heard.size()), heard.data(), call.clientData);
    lock.lock();
    m_calling = false;
    m_idle.notify_all();
  }
}

}  // namespace platform::coreaudio
