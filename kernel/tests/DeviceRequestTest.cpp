// The device's control requests, byte for byte, and how their replies are read.
#include <IOKit/IOCatalogue.h>
#include <IOKit/IOLib.h>
#include <PlatformClock/PlatformClock.h>
#include <PlatformKernel/KernelExtensions.h>
#include <VelmorDeviceIds.h>

#include "KextHarness.h"

namespace clk = platform::clock;
using kext_test::DriverTest;

namespace {

class RequestTest : public kext_test::QK20DriverTest {
 protected:
  // Runs the call while the clock moves, then answers the requests it sent.
  std::vector<sim::RequestRecord> sent(const std::function<void()>& call) {
    // Setting up the device sends requests too, and an earlier call may have left some in the log.
    // Clearing it here makes the first record returned the first request of this call, which the
    // tests rely on when they index or count records.
    simulated->responder().clearLog();
    kext_test::runAdvancing(call);
    std::vector<sim::RequestRecord> records;
    for (const sim::RequestRecord& record : simulated->responder().log()) {
      // The service timer's own requests are not the call's.
      if (record.setup.bRequest != 8) records.push_back(record);
    }
    return records;
  }
};

// The setup initialisers follow the order on the wire: bmRequestType, bRequest, wValue, wIndex,
// wLength. dataOut holds the bytes sent to the device, and is empty for reads and for requests
// without a data stage.
struct WireCase {
  const char* name;
  std::function<void(VelmorUSBAudioDevice3*)> call;
  StandardUSB::DeviceRequest setup;
  sim::Bytes dataOut;
};
// GoogleTest finds this by argument-dependent lookup, so a failing case prints its name rather
// than a dump of the struct's bytes.
void PrintTo(const WireCase& c, std::ostream* os) {
  *os << c.name;
}

// The fixture already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class WireTest : public RequestTest, public testing::WithParamInterface<WireCase> {};

TEST_P(WireTest, SendsTheRequestByteForByte) {
  const auto records = sent([&] { GetParam().call(driver); });
  // An assertion rather than an expectation: with no record, the reads of records[0] below would
  // be out of bounds.
  ASSERT_FALSE(records.empty());
  const StandardUSB::DeviceRequest& want = GetParam().setup;
  // Just the first request is compared. A call may send more, as setDeviceClockSource does when it
  // reads the selection back.
  const StandardUSB::DeviceRequest& got = records[0].setup;
  EXPECT_EQ(got.bmRequestType, want.bmRequestType);
  EXPECT_EQ(got.bRequest, want.bRequest);
  EXPECT_EQ(got.wValue, want.wValue);
  EXPECT_EQ(got.wIndex, want.wIndex);
  EXPECT_EQ(got.wLength, want.wLength);
  EXPECT_EQ(records[0].dataOut, GetParam().dataOut);
}

// The first setup byte gives direction, type and recipient: 0xC0 and 0x40 are vendor reads and
// writes to the device, 0xA1 and 0x21 class reads and writes to an interface, 0x22 a class write
// to an endpoint. Rates travel low byte first: 48000 is 0xBB80, sent in three bytes as 80 BB 00,
// and 96000 is 0x17700, sent in four as 00 77 01 00.
INSTANTIATE_TEST_SUITE_P(
    Requests, WireTest,
    testing::Values(
        WireCase{"ClockSourceName",
                 [](VelmorUSBAudioDevice3* d) { d->updateClockSourceNames(); },
                 {0xC0, 3, 0, 0, 256},
                 {}},
        WireCase{"CurrentClockSource",
                 [](VelmorUSBAudioDevice3* d) {
                   SInt32 index = 0;
                   d->getDeviceClockSource(&index, false);
                 },
                 {0xC0, 4, 0, 0, 1},
                 {}},
        WireCase{"SelectClockSource",
                 [](VelmorUSBAudioDevice3* d) { d->setDeviceClockSource(2); },
                 {0x40, 5, 2, 0, 0},
                 {}},
        WireCase{"InputChannelName",
                 [](VelmorUSBAudioDevice3* d) {
                   // The caller owns the returned array and has to release it. In wValue the top
                   // bit marks an input and the low bits count channels from zero, so the first
                   // input is 0x8000 and the first output 0x0000.
                   OSArray* names = d->getDeviceChannelNames(true, 1);
                   names->release();
                 },
                 {0xC0, 6, 0x8000, 0, 256},
                 {}},
        WireCase{"OutputChannelName",
                 [](VelmorUSBAudioDevice3* d) {
                   OSArray* names = d->getDeviceChannelNames(false, 1);
                   names->release();
                 },
                 {0xC0, 6, 0x0000, 0, 256},
                 {}},
        WireCase{"CurrentSampleRate",
                 [](VelmorUSBAudioDevice3* d) {
                   UInt32 rate = 0;
                   d->getDeviceCurrentSampleRate(&rate, false);
                 },
                 {0xC0, 7, 0, 0, 3},
                 {}},
        WireCase{"InputLatencyTable",
                 [](VelmorUSBAudioDevice3* d) { d->getDeviceSampleLatency(true, 48000); },
                 {0xC0, 0x0C, 0x8001, 0, 72},
                 {}},
        WireCase{"OutputLatencyTable",
                 [](VelmorUSBAudioDevice3* d) { d->getDeviceSampleLatency(false, 48000); },
                 {0xC0, 0x0C, 0x0001, 0, 72},
                 {}},
        WireCase{"AudioClass1SampleRate",
                 [](VelmorUSBAudioDevice3* d) { d->setDeviceSampleRate(48000, 0x01, false); },
                 {0x22, 1, 0x0100, 0x0001, 3},
                 {0x80, 0xBB, 0x00}},
        WireCase{"AudioClass2Cur32",
                 [](VelmorUSBAudioDevice3* d) {
                   UInt32 rate = 0;
                   // wIndex carries the entity in its high byte and the interface in its low byte,
                   // so interface 0 and entity 0x29 give 0x2900.
                   d->getSamplingFrequencyControlCurrent(0, 0x29, &rate);
                 },
                 {0xA1, 1, 0x0100, 0x2900, 4},
                 {}},
        WireCase{"AudioClass2Cur16",
                 [](VelmorUSBAudioDevice3* d) {
                   UInt8 mask = 0;
                   // Here the interface is 1 and the entity 0, giving 0x0001. Two bytes are
                   // requested although the caller receives a single one.
                   d->getValidAlternateSettingsControl(1, 0, &mask);
                 },
                 {0xA1, 1, 0x0200, 0x0001, 2},
                 {}},
        WireCase{
            "AudioClass2CurSet",
            [](VelmorUSBAudioDevice3* d) { d->setSamplingFrequencyControlCurrent(0, 0x29, 96000); },
            {0x21, 1, 0x0100, 0x2900, 4},
            {0x00, 0x77, 0x01, 0x00}},
        WireCase{"AudioClass2RangeSize",
                 [](VelmorUSBAudioDevice3* d) {
                   UInt32 size = 0;
                   // With a null block the call asks for 14 bytes, a two-byte count and one
                   // 12-byte range, enough to learn the count.
                   d->getRangeAttribute(0, 0x29, 1, 0, &size, nullptr);
                 },
                 {0xA1, 2, 0x0100, 0x2900, 14},
                 {}},
        WireCase{"AudioClass2RangeRead",
                 [](VelmorUSBAudioDevice3* d) {
                   UInt8 block[26] = {};
                   // The size passed in becomes wLength: 26 bytes hold the count and two ranges, 2
                   // + 2 * 12.
                   UInt32 size = sizeof(block);
                   d->getRangeAttribute(1, 0x29, 1, 0, &size, block);
                 },
                 {0xA1, 2, 0x0100, 0x2901, 26},
                 {}}),
    [](const testing::TestParamInfo<WireCase>& info) { return info.param.name; });

TEST_F(RequestTest, AStallIsRetriedThreeTimesTwoMillisecondsApart) {
  // Four stalls use up the first attempt and all three retries, so the call ends with the stall as
  // its result.
  simulated->responder().stall(0xC0, 7, 4);
  IOReturn result = kIOReturnSuccess;
  auto records = sent([&] {
    // Starting at 1 shows that a failed call writes zero to the rate instead of leaving it alone.
    UInt32 rate = 1;
    result = driver->getDeviceCurrentSampleRate(&rate, true);
    EXPECT_EQ(rate, 0u);
  });
  EXPECT_EQ(result, kUSBHostReturnPipeStalled);
  ASSERT_EQ(records.size(), 4u);
  for (size_t i = 1; i < records.size(); ++i) {
    EXPECT_EQ(records[i].time - records[i - 1].time, 2'000'000u) << i;
  }

  // With one stall the second attempt gets through, so two requests are logged and the result is
  // success.
  simulated->responder().stall(0xC0, 7, 1);
  records = sent([&] {
    UInt32 rate = 0;
    result = driver->getDeviceCurrentSampleRate(&rate, true);
    EXPECT_EQ(rate, 48000u);
  });
  EXPECT_EQ(result, kIOReturnSuccess);
  EXPECT_EQ(records.size(), 2u);

  simulated->responder().stall(0xC0, 7, 1);
  records = sent([&] {
    UInt32 rate = 0;
    // Passing false turns the retries off: the same single stall is now returned to the caller
    // after one request.
    result = driver->getDeviceCurrentSampleRate(&rate, false);
  });
  EXPECT_EQ(result, kUSBHostReturnPipeStalled);
  EXPECT_EQ(records.size(), 1u);
}

TEST_F(RequestTest, ARequestTimesOutAfterFiveSecondsOfVirtualTime) {
  for (auto [delay, expected] : {std::pair<uint64_t, IOReturn>{6'000'000'000, kIOReturnTimeout},
                                 {10'000'000, kIOReturnSuccess}}) {
    simulated->responder().delay({0xC0, 4}, delay);
    IOReturn result = kIOReturnError;
    uint64_t elapsed = 0;
    kext_test::runAdvancing(
        [&] {
          // The clock is read inside the call, so the time measured is that of the request alone.
          const uint64_t start = clk::nowNanos();
          SInt32 index = -1;
          result = driver->getDeviceClockSource(&index, false);
          elapsed = clk::nowNanos() - start;
        },
        50'000'000);
    EXPECT_EQ(result, expected);
    // The wait ends at the reply or at the limit, whichever comes first: a 6 s delay is cut off at
    // 5 s, a 10 ms delay takes exactly 10 ms.
    EXPECT_EQ(elapsed, std::min<uint64_t>(delay, 5'000'000'000));
  }
}

TEST_F(RequestTest, ARangeBlockIsSizedThenReadAndFreedWhenTheReadFails) {
  UInt8* block = nullptr;
  UInt32 size = 0;
  kext_test::runAdvancing([&] {
    EXPECT_EQ(driver->getSamplingFrequencyControlRange(0, 0x29, &block, &size), kIOReturnSuccess);
  });
  ASSERT_NE(block, nullptr);
  // Two ranges of 12 bytes after the two-byte count make 26. The block is the caller's, to be
  // freed with the size returned beside it.
  EXPECT_EQ(size, 26u);
  EXPECT_EQ(block[0], 2);
  IOFree(block, size);

  // A reply shorter than its count says is handed back as long as it came,
  // the size the caller frees it with.
  const sim::RequestMatch range{0xA1, 2, 0x0100, 0x2900};
  // The size query and the block read both get these 14 bytes, though a count of 2 promises 26.
  // The range's first byte, 0x44, is the low byte of 44100 (0xAC44).
  simulated->responder().reply(range, {2, 0, 0x44, 0xAC, 0, 0, 0x44, 0xAC, 0, 0, 0, 0, 0, 0}, 2);
  kext_test::runAdvancing([&] {
    EXPECT_EQ(driver->getSamplingFrequencyControlRange(0, 0x29, &block, &size), kIOReturnSuccess);
  });
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, 14u);
  EXPECT_EQ(block[2], 0x44);
  IOFree(block, size);

  // The size query succeeds, the block read fails: nothing is left over.
  simulated->responder().reply(range, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // The reply set just before answers the size query, so this failure meets the block read that
  // follows it.
  simulated->responder().fail(range, kIOReturnNotResponding);
  kext_test::runAdvancing([&] {
    EXPECT_EQ(driver->getSamplingFrequencyControlRange(0, 0x29, &block, &size),
              kIOReturnNotResponding);
  });
  // The pointer still held the block freed above, so null shows that the failing call cleared it
  // and the caller has nothing to free.
  EXPECT_EQ(block, nullptr);

  // A count whose block would not fit in wLength is refused after the size query.
  simulated->responder().reply(range, {0x70, 0x17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // The count is 0x1770, or 6000, which needs 2 + 6000 * 12 = 72002 bytes, while the 16-bit
  // wLength ends at 65535. The largest count that fits is 5461, at 65534 bytes.
  const auto records = sent([&] {
    EXPECT_EQ(driver->getSamplingFrequencyControlRange(0, 0x29, &block, &size), kIOReturnOverrun);
  });
  EXPECT_EQ(records.size(), 1u);

  // A stall scripted for the other clock does not reach this one.
  simulated->responder().stall({0xA1, 2, 0x0100, 0x2800}, 4);
  kext_test::runAdvancing([&] {
    // Entity 0x29 is asked with wIndex 0x2900, while the stalls wait for 0x2800.
    EXPECT_EQ(driver->getSamplingFrequencyControlRange(0, 0x29, &block, &size), kIOReturnSuccess);
  });
  IOFree(block, size);
}

// This builds on DriverTest directly because each pass plugs in its own device under a personality
// with different flags.
TEST_F(DriverTest, ASelectedClockSourceIsReadBackUnlessTheStatusInterruptIsUsed) {
  for (UInt32 flags : {0u, 0x1000u}) {
    // The personality has to be in the catalogue before the device is plugged in, since the driver
    // is matched at that point.
    addPersonality(velmor_ids::kQK10ProductId, flags);
    auto simulated = kext_test::makeQK10();
    IOUSBHostDevice* device = plug(simulated);
    VelmorUSBAudioDevice3* driver = driverOf(device);
    ASSERT_NE(driver, nullptr);
    simulated->responder().clearLog();
    IOReturn result = kIOReturnError;
    kext_test::runAdvancing([&] { result = driver->setDeviceClockSource(1); });
    EXPECT_EQ(result, kIOReturnSuccess);
    // Without the flag one read of the current source follows the selection; with 0x1000 none
    // does.
    EXPECT_EQ(kext_test::requestsOf(*simulated, 0xC0, 4).size(), flags ? 0u : 1u) << flags;
    // A device that does not switch is caught by the read-back.
    simulated->responder().reply({0xC0, 4}, {0});
    kext_test::runAdvancing([&] { result = driver->setDeviceClockSource(1); });
    // The device now reports source 0 after 1 was selected. The read-back turns that into an
    // error, while with the flag set nothing is read and the call still succeeds.
    EXPECT_EQ(result, flags ? kIOReturnSuccess : kIOReturnError) << flags;
    unplug(device);
    plugged.clear();
    // The catalogue is emptied so that this pass's personality cannot match the next pass's
    // device, and the extension is then loaded again for that pass.
    gIOCatalogue->removeAllDrivers();
    ASSERT_TRUE(platform::kernel::loadKernelExtension(VELMOR_KEXT_PATH));
  }
}

// The named field separates an empty name from no name: a descriptor of length 2 adds one empty
// string to the array, a malformed one adds nothing.
struct NameCase {
  const char* name;
  sim::Bytes reply;
  bool named;
  std::string text;
};
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.name;
}

// Builds a USB string descriptor: length, type 3, then UTF-16 units low byte first. A length of -1
// means the true size; another value lets the header disagree with the bytes. The length is one
// byte, so 126 units (254 bytes) are the most it can state truthfully.
sim::Bytes descriptor(const std::u16string& units, int length = -1) {
  sim::Bytes bytes{static_cast<uint8_t>(length >= 0 ? length : 2 + 2 * units.size()), 3};
  for (char16_t unit : units) {
    bytes.push_back(static_cast<uint8_t>(unit));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return bytes;
}

std::string repeated(const char* text, int count) {
  std::string result;
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

class NameTest : public RequestTest, public testing::WithParamInterface<NameCase> {};

TEST_P(NameTest, ParsesTheStringDescriptor) {
  simulated->responder().reply({0xC0, 6, 0x8000}, GetParam().reply);
  // The second channel always fails, so a good first name yields one entry after two requests, and
  // a bad first reply stops the call before this one is sent.
  simulated->responder().fail({0xC0, 6, 0x8001}, kIOReturnNotResponding);
  OSArray* names = nullptr;
  const auto records = sent([&] { names = driver->getDeviceChannelNames(true, 2); });
  ASSERT_NE(names, nullptr);
  if (GetParam().named) {
    ASSERT_EQ(names->getCount(), 1u);
    // The C string belongs to the OSString, so it is compared before the array is released.
    // Comparing with a std::string compares the text, not the pointers.
    EXPECT_EQ(static_cast<OSString*>(names->getObject(0))->getCStringNoCopy(), GetParam().text);
    EXPECT_EQ(records.size(), 2u);
  } else {
    EXPECT_EQ(names->getCount(), 0u);
    EXPECT_EQ(records.size(), 1u) << "a reply that is no string descriptor ends the names";
  }
  names->release();
}

// Names are capped at 255 UTF-8 bytes without splitting a character: 90 three-byte characters
// would need 270, so 85 remain. The shorter of the stated length and the bytes received wins:
// length 6 leaves two units, "ab", and length 20 with 14 bytes received leaves all six. A lone
// surrogate becomes U+FFFD. The explicit 5 keeps the text after the zero unit, and the split
// literal keeps the A out of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Names, NameTest,
    testing::Values(
        NameCase{"Utf8", descriptor(u"\u00C4\u0031"), true, "\xC3\x84\x31"},
        NameCase{"Ascii", descriptor(u"Line 1"), true, "Line 1"},
        NameCase{"LengthTwoIsEmpty", {2, 3}, true, ""},
        NameCase{"NotAStringDescriptor", {6, 4, 'a', 0, 'b', 0}, false, ""},
        NameCase{"LengthBelowTwo", {1, 3}, false, ""},
        NameCase{"StopsAtZeroUnit", descriptor(std::u16string(u"ab\0cd", 5)), true, "ab"},
        NameCase{"TheLongestDescriptorIsWhole", descriptor(std::u16string(126, u'\u00E9')), true,
                 repeated("\xC3\xA9", 126)},
        NameCase{"CapCutsBeforeTheCharacterThatOverflows",
                 descriptor(std::u16string(90, u'\u20AC')), true, repeated("\xE2\x82\xAC", 85)},
        NameCase{"BeyondTheBasicPlane", descriptor(u"\U0001F3B5x"), true, "\xF0\x9F\x8E\xB5x"},
        NameCase{"LoneSurrogate",
                 descriptor(u"\xD800"
                            u"A"),
                 true,
                 "\xEF\xBF\xBD"
                 "A"},
        NameCase{"ReplyShorterThanItsLength", descriptor(u"abcdef", 20), true, "abcdef"},
        NameCase{"LengthShorterThanTheReply", descriptor(u"abcdef", 6), true, "ab"}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.name; });

// Lays out an 8-byte head with the count in byte 6, then 32-bit values low byte first: all the
// rates, then their latencies in the same order. Latency i therefore starts at 8 + 4 * (count +
// i). The full 72 bytes hold eight of both, 8 + 16 * 4.
sim::Bytes latencyTable(uint8_t count, const std::vector<uint32_t>& values, size_t size = 72) {
  sim::Bytes table(8, 0);
  table[6] = count;
  for (uint32_t value : values) {
    for (int i = 0; i < 4; ++i) table.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  // This pads with zeros or cuts the table short, which is how the truncated replies are made.
  table.resize(size, 0);
  return table;
}

struct LatencyCase {
  const char* name;
  sim::Bytes table;
  UInt32 rate;
  UInt32 latency;
};
void PrintTo(const LatencyCase& c, std::ostream* os) {
  *os << c.name;
}

class LatencyTest : public RequestTest, public testing::WithParamInterface<LatencyCase> {};

TEST_P(LatencyTest, AnswersTheLatencyListedForTheRate) {
  simulated->responder().setLatencyTable(false, GetParam().table);
  // Starting at 1 keeps an expected answer of 0 from passing by accident.
  UInt32 latency = 1;
  kext_test::runAdvancing(
      [&] { latency = driver->getDeviceSampleLatency(false, GetParam().rate); });
  EXPECT_EQ(latency, GetParam().latency);
}

// A count of 200 is taken as 8: 48000 is the eighth rate, and its latency, 40, is the last value,
// at byte 68. Cut to 20 bytes, the two-rate table ends just where the latency of 48000 would
// start, so the answer is 0. Cut to 6, it has no count byte at all.
INSTANTIATE_TEST_SUITE_P(
    Tables, LatencyTest,
    testing::Values(
        LatencyCase{"Listed", latencyTable(2, {44100, 48000, 30, 32}), 48000, 32},
        LatencyCase{"NotListed", latencyTable(2, {44100, 48000, 30, 32}), 96000, 0},
        LatencyCase{"ListedTwiceTheLaterCounts", latencyTable(2, {48000, 48000, 30, 32}), 48000,
                    32},
        LatencyCase{"CountAboveEightIsEight",
                    latencyTable(200, {1, 2, 3, 4, 5, 6, 7, 48000, 0, 0, 0, 0, 0, 0, 0, 40}), 48000,
                    40},
        LatencyCase{"OnlyTheBytesReceived", latencyTable(2, {44100, 48000, 30, 32}, 20), 48000, 0},
        LatencyCase{"TooShortForACount", latencyTable(2, {}, 6), 48000, 0}),
    [](const testing::TestParamInfo<LatencyCase>& info) { return info.param.name; });

}  // namespace
