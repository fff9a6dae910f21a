#pragma once
// The objects behind CFRunLoopRef, CFRunLoopSourceRef and CFRunLoopTimerRef.
// One lock guards the scheduling state of all of them (few loops, short
// critical sections, no lock order to get wrong); callouts and releases,
// which run user code, happen with it let go.

#include <CoreFoundation/CFRunLoop.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "CFRuntime.h"

struct __CFRunLoopSource;
struct __CFRunLoopTimer;

namespace cf::runloop {

// Never destroyed: run-loop threads of objects that live as long as the
// process (the audio server plug-in's notification ports) still read them
// while the process exits.
inline const std::string& kDefaultMode = *new std::string("kCFRunLoopDefaultMode");
inline const std::string& kCommonModes = *new std::string("kCFRunLoopCommonModes");

std::mutex& lock();

// Work for after the lock is let go.
class Deferred {
 public:
  Deferred() = default;
  Deferred(const Deferred&) = delete;
  Deferred& operator=(const Deferred&) = delete;
  ~Deferred() { run(); }

  void release(CFTypeRef ref) { releases_.push_back(ref); }
  void cancel(__CFRunLoopSource* source, CFRunLoopRef rl, CFStringRef mode);
  // Cancel callouts first: a source keeps its info until its last release.
  void run();

 private:
  struct Cancel {
    __CFRunLoopSource* source;
    CFRunLoopRef rl;
    CFStringRef mode;
  };
  std::vector<Cancel> cancels_;
  std::vector<CFTypeRef> releases_;
};

}  // namespace cf::runloop

struct __CFRunLoop final : cf::Object {
  struct Items {
    std::vector<__CFRunLoopSource*> sources;
    std::vector<__CFRunLoopTimer*> timers;
  };

  __CFRunLoop();
  ~__CFRunLoop() override;
  std::string describe() const override;

  // The rest runs under cf::runloop::lock().

  // The loop has work: wake its wait.
  void poke();
  bool isCommon(const std::string& mode) const;
  // The valid sources and timers that run in a mode, common ones included.
  std::vector<__CFRunLoopSource*> sourcesIn(const std::string& mode) const;
  std::vector<__CFRunLoopTimer*> timersIn(const std::string& mode) const;
  // Unschedules everything, cancelling the sources when cancel is set.
  void clear(cf::runloop::Deferred& deferred, bool cancel);

  // By mode name; kCommonModes holds the items added to the common modes.
  std::map<std::string, Items> modes;
  std::set<std::string> commonModes{cf::runloop::kDefaultMode};
  std::condition_variable cv;
  // Counted rather than flagged, so a run nested in a callout cannot
  // consume a wake-up meant for the run around it.
  uint64_t wakeCount = 0;
  bool stopPending = false;
  std::atomic<bool> waiting{false};
};

struct __CFRunLoopSource final : cf::Object {
  struct Schedule {
    __CFRunLoop* rl;
    std::string mode;
    CFStringRef modeRef;  // retained, for the cancel callout
  };

  __CFRunLoopSource(CFIndex order, const CFRunLoopSourceContext& context);
  ~__CFRunLoopSource() override;
  bool equals(const Object& other) const override;
  CFHashCode hash() const override;
  std::string describe() const override;

  // Under the lock: whether the source runs in that mode of that loop.
  bool runsIn(const __CFRunLoop& rl, const std::string& mode) const;

  const CFIndex order;
  const CFRunLoopSourceContext context;
  bool valid = true;
  bool signalled = false;
  std::vector<Schedule> schedules;
};

struct __CFRunLoopTimer final : cf::Object {
  __CFRunLoopTimer(CFAbsoluteTime fireDate, CFTimeInterval interval, CFIndex order,
                   CFRunLoopTimerCallBack callout, const CFRunLoopTimerContext* context);
  ~__CFRunLoopTimer() override;
  std::string describe() const override;

  // Under the lock from here on.
  bool runsIn(const __CFRunLoop& rl, const std::string& mode) const;
  void setFireDate(CFAbsoluteTime date);
  // A repeating timer's next fire: the first one after now on its grid.
  void scheduleNextAfter(uint64_t now);
  void invalidate(cf::runloop::Deferred& deferred);

  const CFTimeInterval interval;  // 0: one-shot
  const uint64_t intervalNanos;
  const CFIndex order;
  const CFRunLoopTimerCallBack callout;
  const CFRunLoopTimerContext context;
  bool valid = true;
  bool firing = false;  // its callout runs; a nested run leaves it alone
  CFAbsoluteTime fireDate;
  uint64_t fireNanos;  // on the platform clock
  __CFRunLoop* rl = nullptr;
  std::vector<std::string> modes;
};

namespace cf::runloop {

template <typename T>
void eraseOne(std::vector<T*>& items, T* item) {
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (*it == item) {
      items.erase(it);
      return;
    }
  }
}

inline __CFRunLoop* loop(CFRunLoopRef rl) {
  return asMutable<__CFRunLoop>(rl, kTypeRunLoop);
}
inline __CFRunLoopSource* source(CFRunLoopSourceRef s) {
  return asMutable<__CFRunLoopSource>(s, kTypeRunLoopSource);
}
inline __CFRunLoopTimer* timer(CFRunLoopTimerRef t) {
  return asMutable<__CFRunLoopTimer>(t, kTypeRunLoopTimer);
}

}  // namespace cf::runloop
