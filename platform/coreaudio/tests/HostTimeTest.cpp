// The host time clients read is the platform clock, virtual time included.

#include <CoreAudio/CoreAudio.h>
#include <PlatformClock/PlatformClock.h>
#include <gtest/gtest.h>
#include <mach/mach_time.h>

namespace {

TEST(HostTime, FollowsThePlatformClock) {
  platform::clock::useVirtualClock();
  const UInt64 start = AudioGetCurrentHostTime();
  EXPECT_EQ(start, mach_absolute_time());
  EXPECT_EQ(start, platform::clock::kVirtualStart);
  platform::clock::advance(5'000'000);
  EXPECT_EQ(AudioGetCurrentHostTime(), start + 5'000'000);
  platform::clock::useRealClock();
}

}  // namespace
