/*
 * Exercises CPJEvent, a named event on top of a POSIX semaphore, through several objects that
 * share one name. The fixture derives that name from the process id and the running test, and
 * unlinks it before and after, so each test starts without an existing event.
 */
#include <gtest/gtest.h>
#include <semaphore.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "CMacEventImp.h"
#include "CPJEvent.h"

namespace {

class CPJEventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    name_ = "/velmor-updater-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A named semaphore outlives its process, so one left by an aborted run would make Create
    // report an existing event.
    sem_unlink(name());
  }
  void TearDown() override { sem_unlink(name()); }
  const char* name() const { return name_.c_str(); }

 private:
  std::string name_;
};

// Create's result tells whether the event is new, not whether it can be used. The set made through
// the second object reaches the first, so both share one semaphore.
TEST_F(CPJEventTest, CreateMakesANewEventAndOpensAnExistingOne) {
  CPJEvent first;
  EXPECT_TRUE(first.Create(name(), 0));
  CPJEvent second;
  EXPECT_FALSE(second.Create(name(), 0));
  // The second one opened it all the same.
  EXPECT_TRUE(second.Set());
  EXPECT_TRUE(first.Receive(0));
}

TEST_F(CPJEventTest, OpenNeedsAnExistingEvent) {
  CPJEvent event;
  EXPECT_FALSE(event.Open(name()));
  CPJEvent creator;
  ASSERT_TRUE(creator.Create(name(), 0));
  EXPECT_TRUE(event.Open(name()));
}

TEST_F(CPJEventTest, ASingleTryTimesOutWhenNotSet) {
  CPJEvent event;
  ASSERT_TRUE(event.Create(name(), 0));
  EXPECT_EQ(event.WaitForSingleObject(0), CMacEventImp::kTimeout);
  EXPECT_EQ(event.WaitForSingleObject(500), CMacEventImp::kTimeout);
  EXPECT_FALSE(event.Receive(0));
  EXPECT_FALSE(event.Reset());
}

// Sets do not add up for the waiter: three of them satisfy one wait and the next one times out.
// Reset takes pending sets too and returns whether there were any.
TEST_F(CPJEventTest, OneWaitTakesEveryPendingSet) {
  CPJEvent event;
  ASSERT_TRUE(event.Create(name(), 0));
  event.Set();
  event.Send();
  event.Set();
  EXPECT_EQ(event.WaitForSingleObject(0), 0);
  EXPECT_EQ(event.WaitForSingleObject(0), CMacEventImp::kTimeout);
  event.Set();
  EXPECT_TRUE(event.Reset());
  EXPECT_FALSE(event.Reset());
}

// The set may come before or during the wait; a pending set is kept, so both orders pass.
TEST_F(CPJEventTest, InfiniteWaitEndsWhenSet) {
  CPJEvent waiter;
  ASSERT_TRUE(waiter.Create(name(), 0));
  CPJEvent setter;
  ASSERT_TRUE(setter.Open(name()));
  std::thread other([&] { setter.Set(); });
  EXPECT_EQ(waiter.WaitForSingleObject(CMacEventImp::kInfinite), 0);
  other.join();
}

// A closed event returns 0 at once, the same value as a wait that was satisfied.
TEST_F(CPJEventTest, ClosedEventHasNothingToWaitFor) {
  CPJEvent event;
  ASSERT_TRUE(event.Create(name(), 0));
  event.Close();
  EXPECT_EQ(event.WaitForSingleObject(0), 0);
  EXPECT_FALSE(event.Reset());
}

TEST_F(CPJEventTest, FailedCreateIsReported) {
  CPJEvent event;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(event.Create("/no/slashes/inside", 0));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("sem_open() was failed. (err="),
            std::string::npos);
}

}  // namespace
