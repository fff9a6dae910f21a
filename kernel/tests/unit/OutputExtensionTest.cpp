// The area behind the output ring that repeats the ring's start.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "VelmorUSBAudioOutputExtension.h"

namespace {

// The buffer is 1000 ring bytes followed by 400 extension bytes, so extension byte i sits at kRing
// + i and repeats ring byte i.
constexpr UInt32 kRing = 1000;
constexpr UInt32 kCapacity = 400;

class OutputExtensionTest : public testing::Test {
 protected:
  void SetUp() override {
    // The count wraps in a UInt8, so ring byte i holds i modulo 256. Neighbours differ, and a copy
    // shifted by one byte fails the comparison.
    std::iota(buffer.begin(), buffer.begin() + kRing, 0);
    extension.reset(kCapacity);
  }
  std::vector<UInt8> tail(UInt32 bytes) const {
    return {buffer.begin() + kRing, buffer.begin() + kRing + bytes};
  }
  std::vector<UInt8> head(UInt32 bytes) const { return {buffer.begin(), buffer.begin() + bytes}; }
  // SetUp numbers the first kRing bytes, leaving 0xEE behind them to show which extension bytes
  // have been written.
  std::vector<UInt8> buffer = std::vector<UInt8>(kRing + kCapacity, 0xEE);
  VelmorUSBAudioOutputExtension extension;
};

TEST_F(OutputExtensionTest, ACrossingListCopiesTheRingStartOncePerChange) {
  // The list ends at 900 + 400 = 1300, which is 300 bytes past the ring.
  extension.listSubmitted(buffer.data(), kRing, kRing - 100, 400);
  EXPECT_EQ(extension.getSizeInUse(), 300u);
  EXPECT_EQ(tail(300), head(300));
  EXPECT_EQ(buffer[kRing + 300], 0xEE);
  buffer[0] = 0x55;  // a change the next copy would carry
  extension.listSubmitted(buffer.data(), kRing, kRing - 100, 400);
  EXPECT_NE(buffer[kRing], 0x55) << "the same overshoot copies nothing";
  // An overshoot of 950 + 400 - 1000 = 350 differs from the 300 in use, so the start is copied
  // again and now carries the 0x55.
  extension.listSubmitted(buffer.data(), kRing, kRing - 50, 400);
  EXPECT_EQ(extension.getSizeInUse(), 350u);
  EXPECT_EQ(buffer[kRing], 0x55);
}

TEST_F(OutputExtensionTest, ListsWithinTheRingLeaveTheSizeAlone) {
  extension.listSubmitted(buffer.data(), kRing, kRing - 100, 400);
  // Bytes 0 to 399 do not cross the end, and the 300 from the earlier list must survive.
  extension.listSubmitted(buffer.data(), kRing, 0, 400);
  EXPECT_EQ(extension.getSizeInUse(), 300u);
}

TEST_F(OutputExtensionTest, ALongerListThanAllocatedIsClampedToTheCapacity) {
  // The overshoot is 990 bytes, but the buffer ends 400 bytes past the ring.
  extension.listSubmitted(buffer.data(), kRing, kRing - 10, 1000);
  EXPECT_EQ(extension.getSizeInUse(), kCapacity);
  EXPECT_EQ(tail(kCapacity), head(kCapacity));
}

struct MirrorCase {
  const char* name;
  UInt32 offset;
  UInt32 bytes;
  // Bytes of the range that lie below the 300 in use: 200 to 399 straddles that limit and leaves
  // 100.
  UInt32 mirrored;
};

class OutputExtensionMirrorTest : public OutputExtensionTest,
                                  public testing::WithParamInterface<MirrorCase> {};

TEST_P(OutputExtensionMirrorTest, WritesAndErasesWithinTheSizeInUseAreRepeated) {
  const MirrorCase& c = GetParam();
  extension.listSubmitted(buffer.data(), kRing, kRing - 100, 400);  // 300 in use
  // Taken after the list's copy, so it holds 300 repeated bytes and then 100 of 0xEE. The fill
  // below changes the ring alone, leaving mirror to carry 0x77 across.
  const std::vector<UInt8> before = tail(kCapacity);
  std::fill(buffer.begin() + c.offset, buffer.begin() + c.offset + c.bytes, 0x77);
  extension.mirror(buffer.data(), kRing, c.offset, c.bytes);
  for (UInt32 i = 0; i < kCapacity; ++i) {
    const bool inside = i >= c.offset && i < c.offset + c.mirrored;
    EXPECT_EQ(buffer[kRing + i], inside ? 0x77 : before[i]) << i;
  }
  extension.erase(buffer.data(), kRing, c.offset, c.bytes);
  for (UInt32 i = c.offset; i < c.offset + c.mirrored; ++i) EXPECT_EQ(buffer[kRing + i], 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputExtensionMirrorTest,
                         testing::Values(MirrorCase{"Inside", 10, 50, 50},
                                         MirrorCase{"Straddling", 200, 200, 100},
                                         MirrorCase{"AtTheEdge", 300, 20, 0},
                                         MirrorCase{"Beyond", 600, 100, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
