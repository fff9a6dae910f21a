/*
 * Pins the arithmetic of the stream sizing functions with fixed inputs and expected results; no
 * device or stream is involved. The pure calculations (packet capacity, alternate setting, rate
 * match, input length, drift threshold, list maximum) are checked by value alone. The two planning
 * functions also write one sample count per record and keep a running remainder through a pointer,
 * so their tests check the sum of a list and the state left behind as well. Most tables are a case
 * struct, a parameterised suite and a list of rows, where a new row is a new test.
 */
#include <IOKit/usb/USB.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "VelmorUSBAudioStreamSizing.h"

namespace sizing = VelmorUSBAudioStreamSizing;

namespace {

// bytesPerInterval matters in the SuperSpeed rows only; the other rows leave it at zero.
struct CapacityCase {
  const char* name;
  UInt16 maxPacketSize;
  UInt16 bytesPerInterval;
  UInt8 speed;
  UInt32 capacity;
};
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the struct. Without it a failure would show the raw bytes of the case instead of its name.
void PrintTo(const CapacityCase& c, std::ostream* os) {
  *os << c.name;
}

class CapacityTest : public testing::TestWithParam<CapacityCase> {};

// At high speed the low 11 bits are the packet size and the two bits above them the extra
// transactions: 0x1400 is 1024 bytes with 2 extra, so 3 * 1024 = 3072. At full speed the same bits
// count as plain size, so 0x0800 | 224 stays 2272. At SuperSpeed the bytes per interval win, and
// zero there falls back to the packet size.
TEST_P(CapacityTest, FollowsTheSpeed) {
  const CapacityCase& c = GetParam();
  EXPECT_EQ(sizing::transactionCapacity(c.maxPacketSize, c.bytesPerInterval, c.speed), c.capacity);
}

// The lambda turns each row's name into the test name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Speeds, CapacityTest,
    testing::Values(
        CapacityCase{"FullSpeed", 294, 0, kUSBHostConnectionSpeedFull, 294},
        CapacityCase{"HighSpeedOneTransaction", 224, 0, kUSBHostConnectionSpeedHigh, 224},
        CapacityCase{"HighSpeedThreeTransactions", 0x1400, 0, kUSBHostConnectionSpeedHigh, 3072},
        CapacityCase{"HighSpeedTwoTransactions", 0x0800 | 224, 0, kUSBHostConnectionSpeedHigh, 448},
        CapacityCase{"FullSpeedIgnoresTheTransactionBits", 0x0800 | 224, 0,
                     kUSBHostConnectionSpeedFull, 0x0800 | 224},
        CapacityCase{"SuperSpeedFromTheCompanion", 1024, 3000, kUSBHostConnectionSpeedSuper, 3000},
        CapacityCase{"SuperSpeedWithoutCompanionBytes", 1024, 0, kUSBHostConnectionSpeedSuper,
                     1024}),
    [](const auto& info) { return std::string(info.param.name); });

struct BitmapCase {
  UInt8 bitmap;
  UInt32 alternateSettings;
  UInt8 valid;
};

class ValidAlternateTest : public testing::TestWithParam<BitmapCase> {};

// Bit n stands for alternate setting n. Bit 0 is passed over and bits at or above the number of
// settings do not count; 0 is the answer when nothing is left. With 3 settings 0x06 gives 1, while
// 0x08 gives 0 because setting 3 does not exist; with 8 settings 0x80 gives 7.
TEST_P(ValidAlternateTest, TakesTheLowestSetBitFromOne) {
  EXPECT_EQ(sizing::lowestValidAlternateSetting(GetParam().bitmap, GetParam().alternateSettings),
            GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Bitmaps, ValidAlternateTest,
                         testing::Values(BitmapCase{0x06, 3, 1}, BitmapCase{0x01, 3, 0},
                                         BitmapCase{0x04, 3, 2}, BitmapCase{0x08, 3, 0},
                                         BitmapCase{0xFF, 1, 0}, BitmapCase{0x80, 8, 7}));

struct RateCase {
  const char* name;
  UInt32 minimum, maximum, maximumFraction, whole, fraction;
  bool admits;
};
void PrintTo(const RateCase& c, std::ostream* os) {
  *os << c.name;
}

class RatesAdmitTest : public testing::TestWithParam<RateCase> {};

// The range is inclusive at both ends. A fraction decides only when the whole part equals the
// maximum: 48000 with fraction 1 is refused against a maximum fraction of 0, yet 44100 with
// fraction 9 passes at the minimum. A whole part of zero matches whatever the range is.
TEST_P(RatesAdmitTest, ComparesWholePartsAndTheMaximumsFraction) {
  const RateCase& c = GetParam();
  EXPECT_EQ(sizing::ratesAdmit(c.minimum, c.maximum, c.maximumFraction, c.whole, c.fraction),
            c.admits);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, RatesAdmitTest,
    testing::Values(RateCase{"WholeZeroAlwaysMatches", 48000, 48000, 0, 0, 0, true},
                    RateCase{"Inside", 44100, 96000, 0, 48000, 7, true},
                    RateCase{"AtTheMaximumWithALargerFraction", 44100, 48000, 0, 48000, 1, false},
                    RateCase{"AtTheMaximumWithinItsFraction", 44100, 48000, 5, 48000, 5, true},
                    RateCase{"AtTheMinimumTheFractionIsNotCompared", 44100, 48000, 0, 44100, 9,
                             true},
                    RateCase{"Below", 44100, 48000, 0, 32000, 0, false},
                    RateCase{"Above", 44100, 48000, 0, 96000, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// completeCount is wider than the 16 bits that count, so a row can set higher bits and show that
// they are dropped.
struct PacketCase {
  const char* name;
  UInt32 completeCount;
  bool envelope;
  UInt32 slot;
  UInt32 ring;
  UInt32 length;
};
void PrintTo(const PacketCase& c, std::ostream* os) {
  *os << c.name;
}

class InputPacketTest : public testing::TestWithParam<PacketCase> {};

// An envelope costs 12 bytes, but only when the packet is longer than that: 108 gives 96, while 12
// and 8 stay as they are. The slot then limits the result, less 8 bytes with an envelope, so 400
// becomes 388 and is cut to 294 - 8 = 286. The ring size is a further limit: 294 bytes with a ring
// of 100 give 100.
TEST_P(InputPacketTest, TakesTheAudioBytesWithinSlotAndRing) {
  const PacketCase& c = GetParam();
  EXPECT_EQ(sizing::inputPacketLength(c.completeCount, c.envelope, c.slot, c.ring), c.length);
}

INSTANTIATE_TEST_SUITE_P(
    Packets, InputPacketTest,
    testing::Values(PacketCase{"Plain", 288, false, 294, 115200, 288},
                    PacketCase{"EnvelopeOf108", 108, true, 294, 115200, 96},
                    PacketCase{"EnvelopeOf8KeepsItsLength", 8, true, 294, 115200, 8},
                    PacketCase{"EnvelopeOf12KeepsItsLength", 12, true, 294, 115200, 12},
                    PacketCase{"OnlyTheLowSixteenBits", 0x10000 | 96, false, 294, 115200, 96},
                    PacketCase{"LongerThanTheSlot", 5000, false, 294, 115200, 294},
                    PacketCase{"LongerThanTheSlotAfterTheHead", 400, true, 294, 115200, 286},
                    PacketCase{"LongerThanTheRing", 294, false, 294, 100, 100}),
    [](const auto& info) { return std::string(info.param.name); });

// 44100 Hz shows the rounding: 2 ms are 88.2 sample frames, which become 89. The other two rates
// divide evenly and must not gain a frame.
TEST(DriftThreshold, TwoMillisecondsOfSampleFramesRoundedUp) {
  EXPECT_EQ(sizing::thresholdSamples(48000), 96u);
  EXPECT_EQ(sizing::thresholdSamples(44100), 89u);
  EXPECT_EQ(sizing::thresholdSamples(96000), 192u);
  // At 48 000 Hz a drift of 96 sample frames passes and 97 does not.
  EXPECT_FALSE(96u > sizing::thresholdSamples(48000));
  EXPECT_TRUE(97u > sizing::thresholdSamples(48000));
}

// 20 ms at 48000 Hz are 960 sample frames. The flag chooses what is added: one frame when false,
// giving 961 whatever the record count, or one frame per record when true, giving 980 for 20
// records and 1120 for 160.
TEST(MaxSamplesPerList, NominalPlusOneOrPlusTheRecords) {
  EXPECT_EQ(sizing::maxSamplesPerList(48000, 20, 20, false), 961u);
  EXPECT_EQ(sizing::maxSamplesPerList(48000, 20, 20, true), 980u);
  EXPECT_EQ(sizing::maxSamplesPerList(48000, 20, 160, false), 961u);
  EXPECT_EQ(sizing::maxSamplesPerList(48000, 20, 160, true), 1120u);
  EXPECT_EQ(sizing::maxSamplesPerList(44100, 20, 20, false), 883u);
}

// adjust is the number of sample frames to add (positive) or leave out (negative) across the list,
// so total is the nominal sum plus adjust.
struct NominalCase {
  const char* name;
  UInt32 rate;
  UInt32 transactions;
  SInt32 adjust;
  // The first records of the first list and the sum of the list.
  std::vector<UInt32> first;
  UInt32 total;
};
void PrintTo(const NominalCase& c, std::ostream* os) {
  *os << c.name;
}

class NominalSizingTest : public testing::TestWithParam<NominalCase> {};

// A record gets the whole part of its share and the accumulator collects the rest: 44.1 frames per
// record at 44100 Hz give nine records of 44 and then one of 45. An adjustment is worked off one
// frame at a time, in the first record of each frame, so with 8 transactions records 0 and 8 carry
// it.
TEST_P(NominalSizingTest, SpreadsTheRateOverTheRecords) {
  const NominalCase& c = GetParam();
  UInt32 accumulator = 0;
  SInt32 adjust = c.adjust;
  // One entry for each transaction of the 20 frames; planNominal gets a bare pointer, so the
  // vector must already have its full size.
  std::vector<UInt32> samples(20 * c.transactions);
  sizing::planNominal(c.rate, c.transactions, 20, &accumulator, &adjust, samples.data());
  EXPECT_EQ(std::vector<UInt32>(samples.begin(), samples.begin() + c.first.size()), c.first);
  EXPECT_EQ(std::accumulate(samples.begin(), samples.end(), 0u), c.total);
  // The adjustment is handed in by pointer and counted down to zero, so the next list would not
  // apply it again.
  EXPECT_EQ(adjust, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, NominalSizingTest,
    testing::Values(
        NominalCase{"FullSpeed44100", 44100, 1, 0, {44, 44, 44, 44, 44, 44, 44, 44, 44, 45}, 882},
        NominalCase{"FullSpeed48000", 48000, 1, 0, {48, 48, 48}, 960},
        NominalCase{"HighSpeed48000", 48000, 8, 0, {6, 6, 6, 6, 6, 6, 6, 6, 6}, 960},
        NominalCase{"AdjustUpThree", 48000, 1, 3, {49, 49, 49, 48, 48}, 963},
        NominalCase{"AdjustDownThree", 48000, 1, -3, {47, 47, 47, 48, 48}, 957},
        NominalCase{"AdjustAtHighSpeedOnlyTheFirstOfEachFrame",
                    48000,
                    8,
                    2,
                    {7, 6, 6, 6, 6, 6, 6, 6, 7, 6},
                    962}),
    [](const auto& info) { return std::string(info.param.name); });

// accumulator and adjust live outside the loop and pass through all five calls, as they would in a
// running stream. Five lists of 882 frames make 4410, with none lost or gained where one list
// meets the next.
TEST(NominalSizing, TheRemainderCarriesIntoTheNextList) {
  UInt32 accumulator = 0;
  SInt32 adjust = 0;
  std::vector<UInt32> samples(20);
  UInt32 total = 0;
  for (int list = 0; list < 5; ++list) {
    sizing::planNominal(44100, 1, 20, &accumulator, &adjust, samples.data());
    total += std::accumulate(samples.begin(), samples.end(), 0u);
  }
  EXPECT_EQ(total, 4410u) << "100 ms of 44 100 Hz";
}

TEST(InputSizing, SpreadsTheCountWithTheRemainderOverTheRecords) {
  UInt32 accumulator = 0;
  std::vector<UInt32> samples(20);
  // available 1000, capped at 961 by the maximum per list: q = 48, r = 1,
  // and the last record carries the odd sample frame.
  sizing::planFromInput(961, 20, &accumulator, samples.data());
  EXPECT_EQ(std::accumulate(samples.begin(), samples.end(), 0u), 961u);
  EXPECT_EQ(std::count(samples.begin(), samples.end(), 48u), 19);
  EXPECT_EQ(samples.back(), 49u);
  // With a remainder of 1 the accumulator reaches 20 exactly at the last record, pays out the
  // extra frame and returns to zero. The next call builds on that: its remainder of 10 reaches 20
  // at the second record, which fixes the pattern 1, 2.
  EXPECT_EQ(accumulator, 0u);
  // 30 over 20 records: every other record carries two.
  sizing::planFromInput(30, 20, &accumulator, samples.data());
  EXPECT_EQ(std::accumulate(samples.begin(), samples.end(), 0u), 30u);
  EXPECT_EQ(samples[0], 1u);
  EXPECT_EQ(samples[1], 2u);
}

}  // namespace
