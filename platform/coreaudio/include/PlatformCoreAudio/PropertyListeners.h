#pragma once
// The property listeners of every published object. Listeners are called on
// the thread that reports a change, one report at a time; a listener may add
// or remove listeners, and removal waits for a call in progress elsewhere.

#include <CoreAudio/AudioHardware.h>

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace platform::coreaudio {

class PropertyListeners {
 public:
  // False when the same listener is already there.
  bool add(AudioObjectID id, const AudioObjectPropertyAddress& address,
           AudioObjectPropertyListenerProc proc, void* clientData);
  // False when there was no such listener.
  bool remove(AudioObjectID id, const AudioObjectPropertyAddress& address,
              AudioObjectPropertyListenerProc proc, void* clientData);
  void removeObject(AudioObjectID id);
  void notify(AudioObjectID id, std::span<const AudioObjectPropertyAddress> changed);

 private:
  struct Listener {
    AudioObjectID object;
    AudioObjectPropertyAddress address;
    AudioObjectPropertyListenerProc proc;
    void* clientData;
    std::uint64_t serial;
  };

  bool isRegistered(std::uint64_t serial);

  std::recursive_mutex m_calling;  // held while listeners run
  std::mutex m_lock;               // guards m_listeners
  std::vector<Listener> m_listeners;
  std::uint64_t m_nextSerial = 1;
};

}  // namespace platform::coreaudio
