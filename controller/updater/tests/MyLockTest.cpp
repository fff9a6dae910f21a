#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "MyLock.h"

namespace {

TEST(MyLock, TheHolderMayLockAgain) {
  MyLock lock;
  int shared = 0;
  {
    std::lock_guard outer(lock);
    std::lock_guard inner(lock);
    shared = 1;
  }
  // Released as often as taken: another thread gets it.
  std::thread other([&] {
    std::lock_guard guard(lock);
    shared = 2;
  });
  other.join();
  std::lock_guard guard(lock);
  EXPECT_EQ(shared, 2);
}

}  // namespace
