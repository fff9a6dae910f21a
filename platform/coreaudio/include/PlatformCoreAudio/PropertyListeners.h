#pragma once
// The property listeners of every published object, and the one serial
// notification thread that calls them. A report is queued and returns at
// once; the thread delivers reports in order, each to the listeners that
// were there when it was reported, holding no lock while a listener runs.
// Every wait goes through the platform clock.

#include <CoreAudio/AudioHardware.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace platform::coreaudio {

class PropertyListeners {
 public:
  PropertyListeners() = default;
  ~PropertyListeners();
  PropertyListeners(const PropertyListeners&) = delete;
  PropertyListeners& operator=(const PropertyListeners&) = delete;

  // False when the same listener is already there.
  bool add(AudioObjectID id, const AudioObjectPropertyAddress& address,
           AudioObjectPropertyListenerProc proc, void* clientData);
  // False when there was no such listener. Waits for a call of this listener
  // in progress, also of one dropped by removeObject, unless called on the
  // notification thread.
  bool remove(AudioObjectID id, const AudioObjectPropertyAddress& address,
              AudioObjectPropertyListenerProc proc, void* clientData);
  // Never waits: a call in progress finishes on its own.
  void removeObject(AudioObjectID id);
  void notify(AudioObjectID id, std::span<const AudioObjectPropertyAddress> changed);
  // For tests: how many listeners there are.
  size_t count();
  // Returns once every report queued so far has been delivered; at once on
  // the notification thread.
  void drain();

 private:
  struct Listener {
    AudioObjectID object;
    AudioObjectPropertyAddress address;
    AudioObjectPropertyListenerProc proc;
    void* clientData;
    std::uint64_t serial;
  };
  struct Report {
    AudioObjectID object;
    std::vector<AudioObjectPropertyAddress> addresses;
    std::uint64_t listenersBefore;  // serials below it were there when reported
  };

  static bool same(const Listener& listener, AudioObjectID id,
                   const AudioObjectPropertyAddress& address, AudioObjectPropertyListenerProc proc,
                   void* clientData);
  void run();
  void deliver(std::unique_lock<std::mutex>& lock, const Report& report);
  bool onNotificationThread() const;

  std::mutex lock_;               // guards everything below
  std::condition_variable work_;  // a report queued, or stopping
  std::condition_variable idle_;  // a call ended, or the queue ran dry
  std::vector<Listener> listeners_;
  std::deque<Report> reports_;
  std::uint64_t nextSerial_ = 1;
  bool delivering_ = false;
  bool calling_ = false;
  Listener call_{};  // the call in progress while calling_
  std::uint64_t callCount_ = 0;
  bool stopping_ = false;
  std::thread thread_;  // started by the first report
};

}  // namespace platform::coreaudio
