/*
 * Checks that messages sent to a Mach port reach its callback on the run loop that holds the
 * port's source. sendNotification puts a message on the port; a loop running the source calls
 * Recorder::callback, which stores a Delivery under a mutex, and the test reads the list through
 * taken(). One test keeps a loop waiting on a NotificationThread, while others drain a loop on a
 * short-lived thread with runUntilIdle. The fixture turns on the virtual clock, so delivery times
 * can be compared exactly.
 */
#include <CoreFoundation/CFMachPort.h>
#include <PlatformClock/PlatformClock.h>
#include <gtest/gtest.h>
#include <mach/mach.h>
#include <mach/mach_time.h>

#include <atomic>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "RunLoopProbe.h"

namespace clk = platform::clock;
using runloop_test::SourceProbe;

namespace {

constexpr uint64_t kMs = 1'000'000;

// The layout of the kernel driver's notification as the receiver sees it.
struct Notification {
  mach_msg_header_t header;
  uint32_t type;
  uint32_t value;
};

mach_msg_return_t sendNotification(mach_port_t port, uint32_t type, uint32_t value) {
  Notification message{};
  // The send right is copied, not moved, so the same port name can be used for message after
  // message. The zero means that no reply port is sent along.
  message.header.msgh_bits = MACH_MSGH_BITS(MACH_MSG_TYPE_COPY_SEND, 0);
  message.header.msgh_size = sizeof message;
  message.header.msgh_remote_port = port;
  message.type = type;
  message.value = value;
  return mach_msg(&message.header, MACH_SEND_MSG, sizeof message, 0, MACH_PORT_NULL,
                  MACH_MSG_TIMEOUT_NONE, MACH_PORT_NULL);
}

// What one callback saw. Time and thread are taken inside the callback, so they belong to the
// delivery and not to the later check.
struct Delivery {
  uint32_t value;
  uint64_t time;  // mach_absolute_time() in the callback
  std::thread::id thread;
  CFIndex size;
  mach_port_t localPort;
};

struct Recorder {
  std::mutex mutex;
  std::vector<Delivery> deliveries;

  static void callback(CFMachPortRef, void* msg, CFIndex size, void* info) {
    auto* recorder = static_cast<Recorder*>(info);
    Notification message{};
    // Copies no more than the smaller of the two sizes: a short message leaves the remaining
    // fields zero, and a long one cannot overrun the struct.
    std::memcpy(&message, msg, std::min<size_t>(size_t(size), sizeof message));
    std::lock_guard lock(recorder->mutex);
    recorder->deliveries.push_back({message.value, mach_absolute_time(), std::this_thread::get_id(),
                                    size, message.header.msgh_local_port});
  }
  // Returns a copy made under the lock, so the caller can walk it while callbacks go on adding.
  std::vector<Delivery> taken() {
    std::lock_guard lock(mutex);
    return deliveries;
  }
};

CFMachPortRef makePort(Recorder& recorder) {
  // The context has no retain or release function, so the recorder must outlive the port.
  CFMachPortContext context{0, &recorder, nullptr, nullptr, nullptr};
  // Starts as true so that the false checked below proves the call wrote it.
  Boolean shouldFree = true;
  CFMachPortRef port =
      CFMachPortCreate(kCFAllocatorDefault, Recorder::callback, &context, &shouldFree);
  EXPECT_FALSE(shouldFree);
  return port;
}

// A notification thread: the port's source and a stop source on its run
// loop, run 60 s at a time, returning after each handled source, until the
// stop source has run.
class NotificationThread {
 public:
  explicit NotificationThread(CFMachPortRef port) : port_(port) {
    // Runs on the loop's thread and uses this object, which must therefore stay in place until
    // that thread has ended.
    stopProbe_.onPerform = [this] { stopped_ = true; };
    stopSource_ = stopProbe_.make();
  }
  ~NotificationThread() { CFRelease(stopSource_); }

  // Returns only when both sources are on the loop and the loop pointer is published, so stop()
  // can use it. The thread writes id_ before it fulfils the promise, which makes id() readable
  // after start().
  void start() {
    std::promise<CFRunLoopRef> ready;
    thread_ = std::thread([&] {
      id_ = std::this_thread::get_id();
      CFRunLoopSourceRef portSource = CFMachPortCreateRunLoopSource(kCFAllocatorDefault, port_, 0);
      CFRunLoopAddSource(CFRunLoopGetCurrent(), portSource, kCFRunLoopDefaultMode);
      CFRunLoopAddSource(CFRunLoopGetCurrent(), stopSource_, kCFRunLoopDefaultMode);
      // Retained because stop() uses the loop from another thread; stop() releases it after the
      // join.
      ready.set_value(
          static_cast<CFRunLoopRef>(const_cast<void*>(CFRetain(CFRunLoopGetCurrent()))));
      while (!stopped_) CFRunLoopRunInMode(kCFRunLoopDefaultMode, 60.0, true);
      // Ends the source only; the port belongs to the test that made it.
      CFRunLoopSourceInvalidate(portSource);
      CFRelease(portSource);
    });
    loop_ = ready.get_future().get();
  }

  // Must follow start() and come before destruction, since destroying a joinable std::thread ends
  // the process. Signalling only marks the source as ready; the wake-up is needed because the loop
  // may be asleep in its 60 s run.
  void stop() {
    CFRunLoopSourceSignal(stopSource_);
    CFRunLoopWakeUp(loop_);
    thread_.join();
    CFRelease(loop_);
  }

  std::thread::id id() const { return id_; }

 private:
  CFMachPortRef port_;
  SourceProbe stopProbe_;
  CFRunLoopSourceRef stopSource_;
  std::atomic<bool> stopped_{false};
  std::thread thread_;
  std::thread::id id_;
  CFRunLoopRef loop_ = nullptr;
};

// Time stands still in these tests until it is advanced. TearDown also runs after a failed ASSERT,
// so the real clock is restored in that case too.
class CFMachPortTest : public ::testing::Test {
 protected:
  void SetUp() override { clk::useVirtualClock(); }
  void TearDown() override { clk::useRealClock(); }
};

// A sender on its own thread sends one message every 10 ms, then three at
// once: each callback runs on the notification thread, in order, at the
// virtual time of its send.
TEST_F(CFMachPortTest, MessagesFromAnotherThreadRunOnTheLoopInOrderOnVirtualTime) {
  Recorder recorder;
  CFMachPortRef port = makePort(recorder);
  ASSERT_NE(port, nullptr);
  const mach_port_t name = CFMachPortGetPort(port);
  const uint64_t start = clk::nowNanos();
  // Counts threads already waiting on the clock, so that the waits below look only for the new
  // ones.
  const size_t parked = clk::pendingWaiters();

  NotificationThread observer(port);
  observer.start();
  // The notification thread must be asleep in its loop before the sender starts, or the next count
  // could be reached without it.
  ASSERT_TRUE(clk::waitForWaiters(parked + 1));
  std::thread sender([&] {
    for (uint32_t i = 1; i <= 5; ++i) {
      clk::sleepFor(10 * kMs);
      EXPECT_EQ(sendNotification(name, 1, i), MACH_MSG_SUCCESS);
    }
    clk::sleepFor(10 * kMs);
    for (uint32_t i = 6; i <= 8; ++i) EXPECT_EQ(sendNotification(name, 2, i), MACH_MSG_SUCCESS);
  });
  // Waits for the sender's first sleep as well. Advancing earlier would let that sleep begin at a
  // later virtual time and shift the expected times.
  ASSERT_TRUE(clk::waitForWaiters(parked + 2));
  // One advance covers all six sleeps of 10 ms, 60 ms in total. The time check below holds only if
  // the clock stops at each wake-up on the way and does not jump straight to 100 ms.
  clk::advance(100 * kMs);
  sender.join();

  const std::vector<Delivery> deliveries = recorder.taken();
  ASSERT_EQ(deliveries.size(), 8u);
  for (size_t i = 0; i < deliveries.size(); ++i) {
    SCOPED_TRACE(i);
    const Delivery& d = deliveries[i];
    EXPECT_EQ(d.value, i + 1);
    // Values 1 to 5 arrive at 10 to 50 ms, and the last three share the sixth wake-up: i = 2 gives
    // 30 ms, while i = 5, 6 and 7 all give 60 ms.
    EXPECT_EQ(d.time, start + std::min<uint64_t>(i + 1, 6) * 10 * kMs);
    EXPECT_EQ(d.thread, observer.id());
    EXPECT_EQ(d.size, CFIndex(sizeof(Notification)));
    EXPECT_EQ(d.localPort, name);
  }
  observer.stop();
  CFMachPortInvalidate(port);
  CFRelease(port);
}

// One message per pass of the loop, the rest waiting their turn.
int runUntilIdle() {
  int handled = 0;
  // A zero timeout makes each run handle what is ready without waiting, and the first run that
  // handles nothing ends the count.
  while (CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true) == kCFRunLoopRunHandledSource)
    ++handled;
  return handled;
}

TEST_F(CFMachPortTest, MessagesSentBeforeTheSourceRunsWaitForIt) {
  Recorder recorder;
  CFMachPortRef port = makePort(recorder);
  // Nothing receives yet, so the three messages stay queued on the port.
  for (uint32_t i = 1; i <= 3; ++i)
    ASSERT_EQ(sendNotification(CFMachPortGetPort(port), 1, i), MACH_MSG_SUCCESS);
  // A new thread has a run loop of its own, so no other test's sources are counted.
  std::thread([&] {
    CFRunLoopSourceRef source = CFMachPortCreateRunLoopSource(kCFAllocatorDefault, port, 0);
    CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
    EXPECT_EQ(runUntilIdle(), 3);
    CFRelease(source);
  }).join();
  const std::vector<Delivery> deliveries = recorder.taken();
  ASSERT_EQ(deliveries.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(deliveries[i].value, i + 1);
  CFMachPortInvalidate(port);
  CFRelease(port);
}

TEST_F(CFMachPortTest, InvalidatedPortRefusesSendsAndCallsBackNoMore) {
  Recorder recorder;
  CFMachPortRef port = makePort(recorder);
  const mach_port_t name = CFMachPortGetPort(port);
  std::thread([&] {
    CFRunLoopSourceRef source = CFMachPortCreateRunLoopSource(kCFAllocatorDefault, port, 0);
    CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
    // A failed ASSERT in here leaves only the lambda; the checks after the join still run.
    ASSERT_EQ(sendNotification(name, 1, 1), MACH_MSG_SUCCESS);
    ASSERT_EQ(sendNotification(name, 1, 2), MACH_MSG_SUCCESS);
    EXPECT_TRUE(CFMachPortIsValid(port));
    // Two messages are still queued at this point. Invalidation must drop them and take the source
    // down too, so the loop handles nothing.
    CFMachPortInvalidate(port);
    EXPECT_FALSE(CFMachPortIsValid(port));
    EXPECT_FALSE(CFRunLoopSourceIsValid(source));
    EXPECT_EQ(runUntilIdle(), 0);
    CFRelease(source);
  }).join();
  EXPECT_TRUE(recorder.taken().empty());
  EXPECT_EQ(sendNotification(name, 1, 3), MACH_SEND_INVALID_DEST);
  // The port object still reports its old name, although sends to that name fail and no new source
  // can be made.
  EXPECT_EQ(CFMachPortGetPort(port), name);
  EXPECT_EQ(CFMachPortCreateRunLoopSource(kCFAllocatorDefault, port, 0), nullptr);
  // Invalidating a second time must do no harm.
  CFMachPortInvalidate(port);
  CFRelease(port);
}

struct CountedInfo {
  int retains = 0;
  int releases = 0;
};

TEST_F(CFMachPortTest, OneSourcePerPortAndTheContextLivesWithThePort) {
  CountedInfo counted;
  CFMachPortContext context{};
  context.info = &counted;
  // The pointer returned by retain is what the port keeps as its info, so it has to be handed
  // back.
  context.retain = [](const void* info) -> const void* {
    ++static_cast<CountedInfo*>(const_cast<void*>(info))->retains;
    return info;
  };
  context.release = [](const void* info) {
    ++static_cast<CountedInfo*>(const_cast<void*>(info))->releases;
  };
  // Both the callback and the shouldFree pointer may be null.
  CFMachPortRef port = CFMachPortCreate(kCFAllocatorDefault, nullptr, &context, nullptr);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(CFGetTypeID(port), CFMachPortGetTypeID());
  EXPECT_TRUE(MACH_PORT_VALID(CFMachPortGetPort(port)));
  EXPECT_EQ(counted.retains, 1);

  CFRunLoopSourceRef first = CFMachPortCreateRunLoopSource(kCFAllocatorDefault, port, 0);
  // The different order value does not matter: the port returns its existing source. Each create
  // call still adds a reference, so both results are released.
  CFRunLoopSourceRef second = CFMachPortCreateRunLoopSource(kCFAllocatorDefault, port, 5);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  CFRelease(second);
  CFRelease(first);
  CFMachPortInvalidate(port);
  // Invalidation alone does not release the context; that happens with the last release of the
  // port.
  EXPECT_EQ(counted.releases, 0);
  CFRelease(port);
  EXPECT_EQ(counted.releases, 1);

  // A context version other than 0 is refused, and shouldFree turns from false to true to report
  // that the info was not taken over.
  CFMachPortContext versionOne{1, &counted, nullptr, nullptr, nullptr};
  Boolean shouldFree = false;
  EXPECT_EQ(CFMachPortCreate(kCFAllocatorDefault, nullptr, &versionOne, &shouldFree), nullptr);
  EXPECT_TRUE(shouldFree);
  EXPECT_EQ(CFMachPortGetPort(nullptr), MACH_PORT_NULL);
  EXPECT_FALSE(CFMachPortIsValid(nullptr));
}

}  // namespace
