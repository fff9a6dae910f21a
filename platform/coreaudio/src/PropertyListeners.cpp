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

bool PropertyListeners::add(AudioObjectID id, const AudioObjectPropertyAddress& address,
                            AudioObjectPropertyListenerProc proc, void* clientData) {
  std::lock_guard lock(m_lock);
  for (const Listener& listener : m_listeners) {
    if (listener.object == id && sameAddress(listener.address, address) && listener.proc == proc &&
        listener.clientData == clientData) {
      return false;
    }
  }
  m_listeners.push_back({id, address, proc, clientData, m_nextSerial++});
  return true;
}

bool PropertyListeners::remove(AudioObjectID id, const AudioObjectPropertyAddress& address,
                               AudioObjectPropertyListenerProc proc, void* clientData) {
  std::lock_guard calling(m_calling);
  std::lock_guard lock(m_lock);
  const auto found = std::find_if(m_listeners.begin(), m_listeners.end(), [&](const Listener& l) {
    return l.object == id && sameAddress(l.address, address) && l.proc == proc &&
           l.clientData == clientData;
  });
  if (found == m_listeners.end()) return false;
  m_listeners.erase(found);
  return true;
}

void PropertyListeners::removeObject(AudioObjectID id) {
  std::lock_guard calling(m_calling);
  std::lock_guard lock(m_lock);
  std::erase_if(m_listeners, [id](const Listener& l) { return l.object == id; });
}

bool PropertyListeners::isRegistered(std::uint64_t serial) {
  std::lock_guard lock(m_lock);
  return std::any_of(m_listeners.begin(), m_listeners.end(),
                     [serial](const Listener& l) { return l.serial == serial; });
}

void PropertyListeners::notify(AudioObjectID id,
                               std::span<const AudioObjectPropertyAddress> changed) {
  std::lock_guard calling(m_calling);
  std::vector<Listener> targets;
  {
    std::lock_guard lock(m_lock);
    for (const Listener& listener : m_listeners) {
      if (listener.object == id) targets.push_back(listener);
    }
  }
  std::vector<AudioObjectPropertyAddress> heard;
  for (const Listener& listener : targets) {
    heard.clear();
    for (const AudioObjectPropertyAddress& address : changed) {
      if (matches(listener.address, address)) heard.push_back(address);
    }
    // An earlier listener of this report may have removed this one.
    if (heard.empty() || !isRegistered(listener.serial)) continue;
    listener.proc(id, UInt32(heard.size()), heard.data(), listener.clientData);
  }
}

}  // namespace platform::coreaudio
