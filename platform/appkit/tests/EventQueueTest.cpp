/*
 * Checks how the application queues and sends events, launches and ends, all on the virtual clock.
 * event() puts a number in data2 and RecordingApp notes it on sending, so a test can compare the
 * order of arrival. Some tests pump the queue with runMainLoopUntil(); the others call run()
 * inside advancingAround() and rely on terminate(), called by the delegate or a timer, to make it
 * return.
 */
#include <AppKit/NSApplication.h>
#include <AppKitTesting/MainLoop.h>
#include <Foundation/NSAutoreleasePool.h>
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

using appkit_testing::runMainLoopUntil;

class RecordingApp final : public NSApplication {
 public:
  void sendEvent(NSEvent* event) override { seen.push_back(event->data2()); }
  std::vector<NSInteger> seen;
};

NSEvent* event(NSInteger number) {
  return NSEvent::otherEventWithType(NSEventTypeApplicationDefined, NSMakePoint(0, 0), 0, 0, 0,
                                     nullptr, 0, 0x54657374, number);
}

class EventQueueTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::clock::useVirtualClock();
    app = new RecordingApp;
    pool = new NSAutoreleasePool;
  }
  // The pool drains while the application still exists, and the real clock comes back last.
  void TearDown() override {
    pool->drain();
    app->release();
    platform::clock::useRealClock();
  }
  RecordingApp* app = nullptr;
  NSAutoreleasePool* pool = nullptr;
};

TEST_F(EventQueueTest, EventsPostedAtTheStartOvertakeTheQueuedOnes) {
  app->postEvent(event(1), NO);
  app->postEvent(event(2), NO);
  // YES puts the event at the head: with 1, 2 queued, 3 goes in front and gives 3, 1, 2.
  app->postEvent(event(3), YES);
  EXPECT_TRUE(runMainLoopUntil([&] { return app->seen.size() == 3; }));
  EXPECT_EQ(app->seen, (std::vector<NSInteger>{3, 1, 2}));
}

TEST_F(EventQueueTest, EventsFromAnotherThreadReachTheMainThreadEachOnce) {
  const std::thread::id main = std::this_thread::get_id();
  std::vector<std::thread::id> threads;
  class ThreadApp final : public NSApplication {
   public:
    explicit ThreadApp(std::vector<std::thread::id>& threads) : threads_(threads) {}
    void sendEvent(NSEvent*) override { threads_.push_back(std::this_thread::get_id()); }
    std::vector<std::thread::id>& threads_;
  };
  auto* other = new ThreadApp(threads);
  std::thread poster([&] {
    // Autorelease pools belong to a thread, so this one needs its own. It drains before the loop
    // runs, so the queue has to keep the events alive itself.
    NSAutoreleasePool* threadPool = new NSAutoreleasePool;
    for (int i = 0; i < 100; ++i) other->postEvent(event(i), YES);
    threadPool->drain();
  });
  poster.join();
  EXPECT_TRUE(runMainLoopUntil([&] { return threads.size() == 100; }));
  // The predicate stays false, so the loop runs on for 10 ms of virtual time, in which an event
  // sent twice would raise the count above 100.
  runMainLoopUntil([] { return false; }, 10 * appkit_testing::kMs);
  EXPECT_EQ(threads.size(), 100u);
  for (std::thread::id thread : threads) EXPECT_EQ(thread, main);
  other->release();
}

TEST_F(EventQueueTest, TerminateTellsTheDelegateAndEndsTheLoop) {
  struct Delegate final : NSApplicationDelegate {
    void applicationDidFinishLaunching(id) override {
      ++launched;
      NSApp->terminate(nullptr);
    }
    void applicationWillTerminate(id) override { ++terminating; }
    int launched = 0;
    int terminating = 0;
  } delegate;
  app->setDelegate(&delegate);
  appkit_testing::advancingAround([&] { app->run(); });
  EXPECT_EQ(delegate.launched, 1);
  EXPECT_EQ(delegate.terminating, 1);
  EXPECT_FALSE(app->isRunning());
}

TEST_F(EventQueueTest, WhatLaunchingAutoreleasesIsReleasedBeforeTheLoopRuns) {
  struct Tracked final : NSObject {
    explicit Tracked(std::shared_ptr<bool> gone) : gone_(std::move(gone)) {}
    // The shared flag outlives the object, so the mark can still be read once the object is gone.
    ~Tracked() override { *gone_ = true; }
    std::shared_ptr<bool> gone_;
  };
  struct Delegate final : NSApplicationDelegate {
    void applicationDidFinishLaunching(id) override {
      (new Tracked(gone))->autorelease();
      NSApp->terminate(nullptr);
    }
    std::shared_ptr<bool> gone = std::make_shared<bool>(false);
  } delegate;
  app->setDelegate(&delegate);
  appkit_testing::advancingAround([&] { app->run(); });
  // The fixture's pool is still open here, so a pool inside run() must have released the object.
  EXPECT_TRUE(*delegate.gone);
}

TEST_F(EventQueueTest, EventsQueuedDuringLaunchComeBeforeATimerDueMeanwhile) {
  struct Delegate final : NSApplicationDelegate {
    void applicationDidFinishLaunching(id) override {
      CFRunLoopTimerContext context{};
      context.info = this;
      // Due at once and, with interval 0, firing a single time. The info pointer is the delegate
      // itself, which outlives the run.
      timer = CFRunLoopTimerCreate(
          kCFAllocatorDefault, CFAbsoluteTimeGetCurrent(), 0, 0, 0,
          [](CFRunLoopTimerRef, void* info) {
            static_cast<Delegate*>(info)->app->seen.push_back(-1);
            NSApp->terminate(nullptr);
          },
          &context);
      CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopDefaultMode);
      // Makes the timer 100 ms overdue before the event is posted, so both are waiting when
      // launching ends and the event has to win.
      platform::clock::sleepFor(100 * appkit_testing::kMs);
      app->postEvent(event(1), YES);
    }
    RecordingApp* app = nullptr;
    CFRunLoopTimerRef timer = nullptr;
  } delegate;
  delegate.app = app;
  app->setDelegate(&delegate);
  appkit_testing::advancingAround([&] { app->run(); });
  EXPECT_EQ(app->seen, (std::vector<NSInteger>{1, -1}));
  // Gives back the reference that CFRunLoopTimerCreate() returned.
  CFRelease(delegate.timer);
}

}  // namespace
