#pragma once
// The socket notifiers of one thread's clock event dispatcher. Not a platform
// API: ours, for the Linux build.
//
// Everything but the watcher runs on the dispatcher's thread, the thread of
// every notifier it holds: a notifier is activated there, and one removed,
// even by the handler of another, is never activated afterwards. While that
// thread waits on the platform clock, a watcher thread polls the descriptors
// and wakes the thread's CF run loop once one is ready, so the wait ends as
// on any wake-up: under the virtual clock the woken thread is in line and an
// advance waits until it has handled the descriptor, while the wait itself is
// an ordinary clock wait that holds no advance back.
//
// The watcher stays in its poll from one wait to the next while no
// descriptor is ready and the set is unchanged, so a wait that a timer or a
// post ends costs it nothing: it wakes when a descriptor is ready, when the
// set changes, and after a ready one to wait for the thread's next wait.

#include <CoreFoundation/CFRunLoop.h>
#include <poll.h>

#include <QSocketNotifier>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::qt {

class SocketNotifierSet {
 public:
  explicit SocketNotifierSet(CFRunLoopRef runLoop);
  // Ends the watcher.
  ~SocketNotifierSet();
  SocketNotifierSet(const SocketNotifierSet&) = delete;
  SocketNotifierSet& operator=(const SocketNotifierSet&) = delete;

  void add(QSocketNotifier* notifier);
  void remove(QSocketNotifier* notifier);
  bool empty() const { return entries_.empty(); }

  // Sends the activation to every notifier whose descriptor is ready now,
  // without waiting; true when it sent one.
  bool activateReady();
  // Between these the watcher wakes the run loop once a descriptor is ready.
  // After stopWatching returns it wakes nothing more.
  void startWatching();
  void stopWatching();

 private:
  struct Entry {
    QSocketNotifier* notifier;
    int fd;
    QSocketNotifier::Type type;
  };

  std::vector<pollfd> pollSet() const;
  bool registered(QSocketNotifier* notifier) const;
  void watch();
  void endPoll();

  const CFRunLoopRef runLoop_;
  std::vector<Entry> entries_;   // in registration order
  uint64_t entriesVersion_ = 0;  // a new one for each change of entries_

  std::mutex lock_;  // guards what follows
  std::condition_variable changed_;
  std::vector<pollfd> watched_;
  uint64_t watchedVersion_ = 0;  // the entries' version watched_ was made from
  uint64_t round_ = 0;           // a new one for each startWatching
  bool watching_ = false;
  bool parked_ = false;  // the watcher waits for the next round, not in its poll
  bool ending_ = false;
  int wakeFd_ = -1;  // an eventfd that ends the watcher's poll
  std::thread watcher_;
};

}  // namespace platform::qt
