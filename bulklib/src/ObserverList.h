#pragma once
// The observers of one plug-in object with their event masks, each holding one
// reference. Events come on Core MIDI's, Core Audio's, the send threads and the
// hot-plug run loop while clients register on theirs, so the list is guarded;
// an observer is called without the lock, holding a reference of its own for
// the call, so it may register or unregister (itself too) from inside. Removal
// returns once no call of that observer runs on another thread, so a client
// may free it afterwards.

#include <PlatformClock/PlatformClock.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace bulklib {

// The list and observer whose callback runs on this thread, the innermost.
struct CalledObserver {
  const void* list = nullptr;
  const void* observer = nullptr;
};
// The plug-in's few thread-local bytes live in the static TLS block: a block
// allocated on first use in a loaded module can be misread by the leak
// checker of sanitizer builds, which then crashes at exit.
[[gnu::tls_model("initial-exec")]] inline thread_local CalledObserver t_calledObserver;

template <class Observer>
class ObserverList {
 public:
  ObserverList() = default;
  ~ObserverList() { Clear(); }
  ObserverList(const ObserverList&) = delete;
  ObserverList& operator=(const ObserverList&) = delete;

  // A registered observer takes the new mask, and mask 0 removes and releases
  // it; a new one with mask 0 is ignored, otherwise added and AddRef'ed.
  void Register(uint32_t mask, Observer* observer) {
    std::unique_lock lock(lock_);
    Entry* entry = find(observer);
    if (entry == nullptr) {
      if (mask == 0) return;
      observer->AddRef();
      entries_.push_back({observer, mask, ++lastSerial_, 0});
    } else if (mask != 0) {
      entry->mask = mask;
    } else {
      remove(lock, *entry);
    }
  }

  // Calls call(observer) for every observer whose mask has a bit of value, one
  // after the other in registration order. Allocates nothing.
  template <class Call>
  void Notify(uint32_t value, Call call) {
    uint64_t after = 0;
    for (;;) {
      Observer* observer = nullptr;
      uint64_t serial = 0;
      {
        std::lock_guard lock(lock_);
        for (Entry& entry : entries_) {
          if (entry.serial > after && (entry.mask & value) != 0) {
            observer = entry.observer;
            serial = entry.serial;
            ++entry.calls;
            observer->AddRef();
            break;
          }
        }
      }
      if (observer == nullptr) return;
      after = serial;
      const CalledObserver outer = t_calledObserver;
      t_calledObserver = {this, observer};
      call(observer);
      t_calledObserver = outer;
      {
        std::lock_guard lock(lock_);
        if (Entry* entry = bySerial(serial)) --entry->calls;
        platform::clock::notifyAll(idle_);
      }
      observer->Release();
    }
  }

  // Whether this thread runs a call of one of the list's observers.
  bool IsCalling() const { return t_calledObserver.list == this; }

  // Removes and releases every observer.
  void Clear() {
    std::unique_lock lock(lock_);
    while (!entries_.empty()) remove(lock, entries_.front());
  }

 private:
  struct Entry {
    Observer* observer;
    uint32_t mask;
    uint64_t serial;  // registration order
    int calls;        // calls in progress
  };

  Entry* find(Observer* observer) {
    for (Entry& entry : entries_) {
      if (entry.observer == observer) return &entry;
    }
    return nullptr;
  }
  Entry* bySerial(uint64_t serial) {
    for (Entry& entry : entries_) {
      if (entry.serial == serial) return &entry;
    }
    return nullptr;
  }

  // Under the lock, which it lets go while it waits and releases.
  void remove(std::unique_lock<std::mutex>& lock, Entry& found) {
    Observer* observer = found.observer;
    const uint64_t serial = found.serial;
    found.mask = 0;
    // Its own call on this thread, if any, cannot end before this returns.
    const int own = t_calledObserver.list == this && t_calledObserver.observer == observer ? 1 : 0;
    platform::clock::wait(lock, idle_, [&] {
      const Entry* entry = bySerial(serial);
      return entry == nullptr || entry->calls <= own;
    });
    std::erase_if(entries_, [&](const Entry& entry) { return entry.serial == serial; });
    lock.unlock();
    observer->Release();
    lock.lock();
  }

  std::mutex lock_;
  std::condition_variable idle_;
  std::vector<Entry> entries_;
  uint64_t lastSerial_ = 0;
};

}  // namespace bulklib
