// The utility classes plug-in code relies on: the re-entrant mutex, the
// guard's waits on the platform clock, real-time threads, the global serial
// queue and the CF holders' ownership.
#include <CACFString.h>
#include <CADispatchQueue.h>
#include <CAGuard.h>
#include <CAHostTimeBase.h>
#include <CAMutex.h>
#include <CAPThread.h>
#include <PlatformClock/PlatformClock.h>
#include <PlatformClock/RunAdvancing.h>
#include <gtest/gtest.h>
#include <mach/thread_act.h>
#include <pthread.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

namespace clk = platform::clock;

// Ownership is a single owner id with no depth count, so one Unlock frees the mutex however many
// nested Lock calls came before it. The nested Locker got false from Lock and therefore releases
// nothing.
TEST(CAMutexTest, NestedLockByTheOwner_DoesNothing) {
  CAMutex mutex("test");
  EXPECT_STREQ(mutex.GetName(), "test");
  ASSERT_TRUE(mutex.Lock());
  EXPECT_TRUE(mutex.IsOwnedByCurrentThread());
  EXPECT_FALSE(mutex.Lock());
  { CAMutex::Locker nested(mutex); }
  EXPECT_TRUE(mutex.IsOwnedByCurrentThread()) << "the nested locker released the outer lock";
  bool wasLocked = false;
  EXPECT_TRUE(mutex.Try(wasLocked));
  EXPECT_TRUE(wasLocked);
  std::thread other([&] {
    // Starts true so that the check below proves Try wrote false: the mutex is held, but not by
    // this thread.
    bool otherWasLocked = true;
    EXPECT_FALSE(mutex.Try(otherWasLocked));
    EXPECT_FALSE(otherWasLocked);
    mutex.Unlock();  // not the owner: nothing
  });
  other.join();
  EXPECT_TRUE(mutex.IsOwnedByCurrentThread());
  mutex.Unlock();
  EXPECT_FALSE(mutex.IsOwnedByCurrentThread());
}

// Threads blocked on a held mutex park on the virtual clock; each unlock
// hands it on to one of them until every one has had it.
TEST(CAMutexTest, ThreadsBlockedOnTheVirtualClock_GetTheMutexWhenItIsFreed) {
  clk::useVirtualClock();
  CAMutex mutex("contended");
  ASSERT_TRUE(mutex.Lock());
  // Waiters are counted relative to this baseline, so any already parked on the clock do not
  // disturb the test.
  const size_t parkedBefore = clk::pendingWaiters();
  std::atomic<int> holders{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.push_back(clk::startThread([&] {
      CAMutex::Locker locker(mutex);
      EXPECT_TRUE(mutex.IsOwnedByCurrentThread());
      holders.fetch_add(1);
    }));
  }
  // Only once all three threads are parked does a holder count of zero show that the held mutex
  // kept them out.
  ASSERT_TRUE(clk::waitForWaiters(parkedBefore + 3));
  EXPECT_EQ(holders.load(), 0);
  // The unlock wakes every waiter, but one wins the exchange on the owner and the others park
  // again. Each winner's Locker then wakes the rest, so the joins below finish only if no hand-off
  // is lost.
  mutex.Unlock();
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_EQ(holders.load(), 3);
  EXPECT_FALSE(mutex.IsOwnedByCurrentThread());
  // Free again, the mutex is taken and given up with no waiter to tell.
  EXPECT_TRUE(mutex.Lock());
  mutex.Unlock();
  EXPECT_EQ(clk::pendingWaiters(), parkedBefore);
  clk::useRealClock();
}

// Unlocks that race with threads about to wait: a wake-up lost between an
// unlock's store and its read of the waiters would leave a thread parked
// for good, and a hand-off without ordering would lose increments.
TEST(CAMutexTest, ContendedLocksAndUnlocks_LoseNoWakeUpAndNoUpdate) {
  CAMutex mutex("contended");
  constexpr int kThreads = 4;
  constexpr int kRounds = 5000;
  // A plain int on purpose: the mutex alone orders the increments, so a broken hand-off can show
  // as a total below 4 * 5000 = 20000.
  int count = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        CAMutex::Locker locker(mutex);
        ++count;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(count, kThreads * kRounds);
  EXPECT_FALSE(mutex.IsOwnedByCurrentThread());
}

// Puts each guard test on the virtual clock and restores the real one afterwards, so the clock
// mode does not leak into later tests.
class CAGuardTest : public testing::Test {
 protected:
  void SetUp() override { clk::useVirtualClock(); }
  void TearDown() override { clk::useRealClock(); }
};

TEST_F(CAGuardTest, WaitFor_TimesOutOnVirtualTime) {
  CAGuard guard("guard");
  bool timedOut = false;
  clk::runAdvancing([&] {
    CAMutex::Locker locker(guard);
    // Five milliseconds of virtual time. Nobody notifies, so the deadline alone can end the wait,
    // and the guard must be held again on return.
    timedOut = guard.WaitFor(5'000'000);
    EXPECT_TRUE(guard.IsOwnedByCurrentThread());
  });
  EXPECT_TRUE(timedOut);
}

TEST_F(CAGuardTest, Notify_EndsTheWaitAndTheWaiterHoldsTheGuardAgain) {
  CAGuard guard("guard");
  std::atomic<bool> waiting{false};
  // Starts true, so the final check passes only if WaitFor returned false.
  bool timedOut = true;
  std::thread waiter([&] {
    CAMutex::Locker locker(guard);
    // Set with the guard held. The notifier may see it at once, but its Locker cannot get the
    // guard until WaitFor gives it up, by which time the counter has been read. The notify
    // therefore cannot come too early.
    waiting = true;
    timedOut = guard.WaitFor(1'000'000'000);
    EXPECT_TRUE(guard.IsOwnedByCurrentThread());
  });
  while (!waiting) std::this_thread::yield();
  {
    CAMutex::Locker locker(guard);
    guard.Notify();
  }
  waiter.join();
  EXPECT_FALSE(timedOut);
}

TEST(CAHostTimeBaseTest, TicksAreNanosOfThePlatformClock) {
  // Starting the clock at a known value lets the tick reading be compared exactly.
  clk::useVirtualClock(5'000'000'000);
  EXPECT_EQ(CAHostTimeBase::GetTheCurrentTime(), 5'000'000'000u);
  EXPECT_EQ(CAHostTimeBase::ConvertToNanos(1234), 1234u);
  EXPECT_EQ(CAHostTimeBase::ConvertFromNanos(1234), 1234u);
  EXPECT_EQ(CAHostTimeBase::GetFrequency(), 1e9);
  clk::useRealClock();
}

TEST(CAPThreadTest, RealTimeThread_RunsWithItsConstraints) {
  // Filled in by the thread and read after the scope below has joined it, so it needs no lock.
  struct Seen {
    thread_time_constraint_policy_data_t policy{};
    boolean_t isDefault = true;
  } seen;
  {
    CAPThread thread(
        [](void* raw) -> void* {
          auto* self = static_cast<Seen*>(raw);
          mach_msg_type_number_t count = THREAD_TIME_CONSTRAINT_POLICY_COUNT;
          // On input, false asks for the policy in force rather than the default one; on return,
          // true would mean that no such policy was set on the thread.
          self->isDefault = false;
          thread_policy_get(pthread_mach_thread_np(pthread_self()), THREAD_TIME_CONSTRAINT_POLICY,
                            reinterpret_cast<thread_policy_t>(&self->policy), &count,
                            &self->isDefault);
          return nullptr;
        },
        &seen, 10'000'000, 2'000'000, 5'000'000, true, "IO");
    EXPECT_TRUE(thread.IsTimeConstraint());
    EXPECT_STREQ(thread.GetName(), "IO");
    thread.Start();
    EXPECT_TRUE(thread.IsRunning());
  }  // waits for the routine
  EXPECT_FALSE(seen.isDefault);
  EXPECT_EQ(seen.policy.period, 10'000'000u);
  EXPECT_EQ(seen.policy.computation, 2'000'000u);
  EXPECT_EQ(seen.policy.constraint, 5'000'000u);
}

TEST(CADispatchQueueTest, GlobalSerialQueue_RunsInOrderOffTheCaller) {
  std::vector<int> order;
  std::thread::id ran;
  CADispatchQueue& queue = CADispatchQueue::GetGlobalSerialQueue();
  EXPECT_EQ(&queue, &CADispatchQueue::GetGlobalSerialQueue());
  // The index is captured by value because the work may run after the loop has moved on; the
  // vector outlives the work thanks to the synchronous dispatch that follows.
  for (int i = 0; i < 3; ++i) queue.Dispatch(false, [&, i] { order.push_back(i); });
  // Queued behind the three pushes on a serial queue, so its return means they have all run and
  // the vector can be read without a lock.
  queue.Dispatch(true, [&] { ran = std::this_thread::get_id(); });
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_NE(ran, std::this_thread::get_id());
}

// Follows one string's retain count through the holders: borrowing leaves it alone, an owning copy
// adds one, and each owning holder gives one back.
TEST(CACFObjectTest, OwningAndBorrowingHolders) {
  CFStringRef text = CFStringCreateWithCString(nullptr, "value", kCFStringEncodingUTF8);
  const CFIndex start = CFGetRetainCount(text);
  {
    CACFString borrowed(text, false);
    CACFString copyOfBorrowed(borrowed);
    EXPECT_EQ(CFGetRetainCount(text), start);
    // Gives the owning holder a reference of its own to release, leaving the test's for the last
    // line.
    CFRetain(text);
    CACFString owned(text);
    CACFString copy(owned);
    // One from the explicit retain and one from the owning copy.
    EXPECT_EQ(CFGetRetainCount(text), start + 2);
    // The assignment swaps with a temporary copy of the borrower. The temporary leaves with the
    // old owned reference and releases it, taking the count from start + 2 to start + 1.
    copy = borrowed;
    EXPECT_EQ(CFGetRetainCount(text), start + 1);
    EXPECT_EQ(copy.GetCFString(), text);
    EXPECT_FALSE(copy.WillRelease());
  }
  EXPECT_EQ(CFGetRetainCount(text), start);
  CFRelease(text);
}

}  // namespace
