// Audio end to end: the real device, engine and isochronous streams over the
// host stand-in and the simulated devices' isochronous endpoints, started
// and read through the user client as the audio server plug-in does, on
// virtual time.
#include <PlatformClock/PlatformClock.h>

#include <cstdio>

#include "StreamingFixture.h"

namespace clk = platform::clock;
using kext_test::kAudioIn;
using kext_test::kAudioOut;
using kext_test::PatternReader;
using kext_test::StreamingFixture;

namespace {

constexpr UInt64 kMs = 1'000'000;

struct DeviceCase {
  const char* name;
  bool audioClass2;
};

const DeviceCase kDevices[] = {{"AudioClass1FullSpeed", false}, {"AudioClass2HighSpeed", true}};

class StreamingTest : public StreamingFixture, public testing::WithParamInterface<DeviceCase> {
 protected:
  void plugDevice(UInt32 flags) { StreamingFixture::plugDevice(GetParam().audioClass2, flags); }
};

TEST_P(StreamingTest, TheInputRingReceivesThePatternContinuouslyWithItsWritePosition) {
  plugDevice(0);
  start();
  EXPECT_EQ(input->getOutstandingLists(), 64);
  EXPECT_EQ(output->getOutstandingLists(), 4);
  // The first list starts four frames (full speed) or 32 frames (high speed) on.
  clk::advance(50 * kMs);
  const PatternReader ring = reader();
  UInt32 position = block->inputWritePosition;
  const UInt64 counted = engine->inputSamples_;
  EXPECT_GT(position, 0u);
  EXPECT_TRUE(ring.continues(1, position));
  // Past two wraps of the ring, 10 ms at a time: every frame written
  // continues the one before it, and the position follows the count.
  for (int step = 0; step < 100; ++step) {
    clk::advance(10 * kMs);
    const UInt32 now = block->inputWritePosition;
    ASSERT_TRUE(ring.continues(position, now)) << step;
    EXPECT_EQ(now, (engine->inputSamples_) % engine->getRingFrames());
    position = now;
    EXPECT_EQ(input->getOutstandingLists(), 64);
    EXPECT_EQ(output->getOutstandingLists(), 4);
  }
  EXPECT_GT(engine->inputSamples_ - counted, 2 * engine->getRingFrames());
  EXPECT_TRUE(streamLogLines().empty());
  EXPECT_EQ(block->streamingError, 0);
  // The Audio Class 2.0 output setting has a feedback IN endpoint: never opened.
  EXPECT_EQ(simulated->isochronous().scheduledLists(0x81), 0u);
}

TEST_P(StreamingTest, OutputRingAndExtensionArriveAtTheDeviceByteExact) {
  plugDevice(0);
  start();
  const UInt32 ringBytes = output->getSizeOfSampleBuffer();
  const UInt32 extension = output->getExtensionSize();
  ASSERT_EQ(outputBytes, UInt64{ringBytes} + extension);
  // Room for the largest list the sizing can plan.
  EXPECT_GE(extension, (20 * engine->getSampleRate()->whole / 1000 + output->getRecordsPerList()) *
                           output->getSizeOfSample());
  EXPECT_EQ(kext_test::numberProperty(output, "SizeOfExtendSampleBuffer"), extension);
  // The plug-in's side: the ring, and its first bytes again after it.
  auto first = [](UInt32 i) { return static_cast<UInt8>(i * 131 + 7); };
  auto second = [](UInt32 i) { return static_cast<UInt8>(i * 29 + 3); };
  for (UInt32 i = 0; i < ringBytes; ++i) outputRing[i] = first(i);
  for (UInt32 i = 0; i < extension; ++i) outputRing[ringBytes + i] = first(i);
  // Three quarters of a ring later the start of the ring has played and
  // been cleared: the second pass goes there, and into the extension.
  clk::advance(300 * kMs);
  const UInt32 secondPass = ringBytes / 4;
  for (UInt32 i = 0; i < secondPass; ++i) outputRing[i] = second(i);
  for (UInt32 i = 0; i < extension; ++i) outputRing[ringBytes + i] = second(i);
  clk::advance(250 * kMs);
  const sim::Bytes sent = simulated->isochronous().captured(kAudioOut);
  ASSERT_GE(sent.size(), ringBytes + secondPass);
  for (UInt32 i = 0; i < ringBytes; ++i) ASSERT_EQ(sent[i], first(i)) << i;
  for (UInt32 i = 0; i < secondPass; ++i) ASSERT_EQ(sent[ringBytes + i], second(i)) << i;
  EXPECT_EQ(simulated->isochronous().capacityViolations(), 0u);
  EXPECT_TRUE(streamLogLines().empty());
}

TEST_P(StreamingTest, TheSampleTimeAdvancesByTheRingAboutEveryFourHundredMilliseconds) {
  plugDevice(0);
  start();
  std::vector<std::pair<UInt64, UInt64>> stamps;  // sample time, host time
  for (int step = 0; step < 3000 && stamps.size() < 6; ++step) {
    clk::advance(1 * kMs);
    const UInt64 sampleTime = block->sampleTime;
    if (block->hostTimeNanos && (stamps.empty() || stamps.back().first != sampleTime)) {
      stamps.emplace_back(sampleTime, block->hostTimeNanos);
    }
  }
  ASSERT_EQ(stamps.size(), 6u);
  for (size_t i = 1; i < stamps.size(); ++i) {
    EXPECT_EQ(stamps[i].first - stamps[i - 1].first, engine->getRingFrames());
    const UInt64 interval = stamps[i].second - stamps[i - 1].second;
    EXPECT_GE(interval, 396 * kMs) << i;
    EXPECT_LE(interval, 404 * kMs) << i;
  }
}

TEST_P(StreamingTest, AStreamErrorIsFlaggedAndTheServiceTimerRestartsTheEngine) {
  plugDevice(0);
  start();
  clk::advance(50 * kMs);
  platform::kernel::clearLog();
  simulated->isochronous().scriptListStatuses(kAudioIn, {kIOReturnNotResponding});
  ASSERT_TRUE(kext_test::advanceUntil([&] { return block->streamingError == 1; }, 100 * kMs));
  EXPECT_EQ(streamLogLines(), std::vector<std::string>{"[* R I 404, 0x" + [] {
              char text[16];
              std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(kIOReturnNotResponding));
              return std::string(text);
            }() + " *]\n"});
  // The streams stop resubmitting until the timer restarts the engine.
  ASSERT_TRUE(kext_test::advanceUntil([&] { return input->getOutstandingLists() == 0; }));
  ASSERT_TRUE(kext_test::advanceUntil(
      [&] { return block->streamingError == 0 && input->getOutstandingLists() == 64; },
      2'000 * kMs));
  clk::advance(50 * kMs);
  const UInt32 position = block->inputWritePosition;
  clk::advance(50 * kMs);
  EXPECT_NE(block->inputWritePosition, position);
  EXPECT_TRUE(reader().continues(position, block->inputWritePosition));
}

TEST_P(StreamingTest, UnplugWhileStreamingIsClean) {
  plugDevice(0);
  start();
  clk::advance(50 * kMs);
  platform::kernel::clearLog();
  block = nullptr;
  unplug(host);
  plugged.clear();
  EXPECT_TRUE(streamLogLines().empty());
  EXPECT_EQ(simulated->isochronous().scheduledLists(kAudioIn), 0u);
  EXPECT_EQ(simulated->isochronous().scheduledLists(kAudioOut), 0u);
}

INSTANTIATE_TEST_SUITE_P(Devices, StreamingTest, testing::ValuesIn(kDevices),
                         [](const auto& info) { return std::string(info.param.name); });

// What one input list's statuses and sizes lead to, on the full-speed device
// (two records a list).
struct StatusCase {
  const char* name;
  IOReturn listStatus;
  std::vector<sim::IsochronousRecordFault> records;
  bool streamingError;
  std::vector<std::string> lines;
};
void PrintTo(const StatusCase& c, std::ostream* os) {
  *os << c.name;
}

class StatusTableTest : public StreamingFixture, public testing::WithParamInterface<StatusCase> {};

TEST_P(StatusTableTest, TheListEndsInAStreamErrorOrIsResubmitted) {
  const StatusCase& c = GetParam();
  plugDevice(false, 0);
  start();
  clk::advance(30 * kMs);
  platform::kernel::clearLog();
  simulated->isochronous().scriptRecords(kAudioIn, c.records);
  simulated->isochronous().scriptListStatuses(kAudioIn, {c.listStatus});
  clk::advance(20 * kMs);
  EXPECT_EQ(block->streamingError, c.streamingError ? 1 : 0);
  EXPECT_EQ(streamLogLines(), c.lines);
  if (!c.streamingError) {
    EXPECT_EQ(input->getOutstandingLists(), 64);
  }
}

const sim::IsochronousRecordFault kEmpty{kIOReturnSuccess, 0};
const sim::IsochronousRecordFault kMade{kIOReturnSuccess, std::nullopt};

INSTANTIATE_TEST_SUITE_P(
    Statuses, StatusTableTest,
    testing::Values(
        StatusCase{"StatusZeroWithNoDataIsAnError", kIOReturnSuccess, {kEmpty, kEmpty}, true, {}},
        StatusCase{"AStalledEmptyListIsResubmitted",
                   kUSBHostReturnPipeStalled,
                   {{kUSBHostReturnPipeStalled, 0}, {kUSBHostReturnPipeStalled, 0}},
                   false,
                   {}},
        StatusCase{"AnEmptyOverrunIsAnError", kIOReturnOverrun, {kEmpty, kEmpty}, true, {}},
        StatusCase{"AnUnderrunWithDataIsFine", kIOReturnUnderrun, {kMade, kMade}, false, {}},
        StatusCase{"OneEmptyRecordIsFine", kIOReturnSuccess, {kEmpty, kMade}, false, {}},
        StatusCase{"ABadListStatus",
                   kIOReturnNotResponding,
                   {kMade, kMade},
                   true,
                   {"[* R I 404, 0xe00002ed *]\n"}},
        StatusCase{"ABadRecordStatus",
                   kIOReturnSuccess,
                   {{kIOReturnNotResponding, std::nullopt}, kMade},
                   true,
                   {"[* R I 463, 0xe00002ed *]\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StreamingFixture, OutputListAndRecordErrorsAreLoggedWithTheirPlaces) {
  for (const bool record : {false, true}) {
    plugDevice(false, 0);
    start();
    clk::advance(50 * kMs);
    platform::kernel::clearLog();
    if (record) {
      simulated->isochronous().scriptRecords(kAudioOut, {{kIOReturnNotResponding, std::nullopt}});
    } else {
      simulated->isochronous().scriptListStatuses(kAudioOut, {kIOReturnNotResponding});
    }
    ASSERT_TRUE(kext_test::advanceUntil([&] { return block->streamingError == 1; }, 100 * kMs));
    EXPECT_EQ(streamLogLines(), std::vector<std::string>{record ? "[* R O 528, 0xe00002ed *]\n"
                                                                : "[* R O 467, 0xe00002ed *]\n"});
    client.reset();
    unplug(host);
    plugged.clear();
  }
}

TEST_F(StreamingFixture, ARecordClaimingMoreThanItsSlotCountsForTheSlotOnly) {
  plugDevice(false, 0);
  start();
  clk::advance(30 * kMs);
  // Every record of 200 lists, so the last slot of the I/O buffer is among them.
  simulated->isochronous().scriptRecords(
      kAudioIn, std::vector<sim::IsochronousRecordFault>(400, {kIOReturnSuccess, 0xFFFF}));
  const UInt64 before = engine->inputSamples_;
  clk::advance(500 * kMs);
  const UInt32 slotFrames = input->getSlotSize() / input->getSizeOfSample();
  EXPECT_GE(engine->inputSamples_ - before, UInt64{400} * slotFrames);
  EXPECT_EQ(block->streamingError, 0);
}

// The device refuses the new rate at the output's endpoint; the input's has
// no rate control and had already taken it. Every stream, the engine, the
// rings and the clock the plug-in reads stay as they were.
TEST_F(StreamingFixture, ARefusedRateChangeLeavesEveryStreamRingAndClockAsTheyWere) {
  plugDevice(false, 0x2000);  // rates may change while the hardware runs
  start();
  const UInt32 rate = engine->getSampleRate()->whole;
  const UInt32 ringFrames = engine->getRingFrames();
  const UInt32 inputRingBytes = input->getSizeOfSampleBuffer();
  const UInt32 outputRingBytes = output->getSizeOfSampleBuffer();
  const IOAudioStreamFormat inputFormat = *input->getFormat();
  ASSERT_EQ(input->getCurrentRate(), rate);
  ASSERT_EQ(output->getCurrentRate(), rate);
  clk::advance(500 * kMs);
  simulated->responder().fail(0x22, 1, kIOReturnNotResponding, 100);
  const UInt32 other = rate == 48000 ? 44100 : 48000;
  EXPECT_NE(client->call(kext_test::kUserClientSetControlValue, {kU2KControlSampleRate, other}),
            kIOReturnSuccess);
  EXPECT_EQ(input->getCurrentRate(), rate);
  EXPECT_EQ(output->getCurrentRate(), rate);
  EXPECT_EQ(engine->getSampleRate()->whole, rate);
  EXPECT_EQ(engine->getRingFrames(), ringFrames);
  EXPECT_EQ(input->getSizeOfSampleBuffer(), inputRingBytes);
  EXPECT_EQ(output->getSizeOfSampleBuffer(), outputRingBytes);
  EXPECT_EQ(input->getFormat()->fDriverTag, inputFormat.fDriverTag);
  // Over several wraps the status block's clock runs at the rate: one ring
  // of frames per wrap, one ring's duration apart.
  const UInt64 ringNanos = UInt64{ringFrames} * 1'000'000'000 / rate;
  UInt64 sampleTime = 0;
  UInt64 hostTime = 0;
  for (int wrap = 0; wrap < 5; ++wrap) {
    ASSERT_TRUE(
        kext_test::advanceUntil([&] { return block->sampleTime != sampleTime; }, 2 * ringNanos))
        << wrap;
    if (wrap > 0) {
      EXPECT_EQ(block->sampleTime - sampleTime, ringFrames) << wrap;
      const UInt64 interval = block->hostTimeNanos - hostTime;
      EXPECT_NEAR(double(interval), double(ringNanos), double(ringNanos) / 100) << wrap;
    }
    sampleTime = block->sampleTime;
    hostTime = block->hostTimeNanos;
  }
  // The ring the plug-in maps again holds the device's pattern throughout.
  inputRing = client->map(kUSDBufferInput);
  ASSERT_NE(inputRing, nullptr);
  const UInt32 position = block->inputWritePosition;
  clk::advance(100 * kMs);
  EXPECT_TRUE(reader().continues(position, block->inputWritePosition));
  EXPECT_EQ(block->streamingError, 0);
}

// validateFormat on a stream's own records: the first record of an equal
// format (the driver tag aside) whose rates admit the rate gives its tag.
struct ValidateCase {
  const char* name;
  UInt32 channels;
  IOAudioSampleRate rate;
  bool valid;
  UInt32 driverTag;
};
void PrintTo(const ValidateCase& c, std::ostream* os) {
  *os << c.name;
}

class ValidateFormatTest : public StreamingFixture,
                           public testing::WithParamInterface<ValidateCase> {};

TEST_P(ValidateFormatTest, MatchesTheFirstRecordThatAdmitsTheRate) {
  const ValidateCase& c = GetParam();
  plugDevice(false, 0);
  IOAudioStreamFormat format = *output->getFormat();
  format.fNumChannels = 2;
  output->clearAvailableFormats();
  format.fDriverTag = 0x101;
  const IOAudioSampleRate low{44100, 0};
  const IOAudioSampleRate high{48000, 0};
  output->addAvailableFormat(&format, &low, &high);
  format.fDriverTag = 0x201;
  const IOAudioSampleRate top{96000, 0};
  output->addAvailableFormat(&format, &top, &top);
  IOAudioStreamFormat asked = format;
  asked.fNumChannels = c.channels;
  asked.fDriverTag = 0x999;
  EXPECT_EQ(output->validateFormat(&asked, &c.rate), c.valid);
  EXPECT_EQ(asked.fDriverTag, c.valid ? c.driverTag : 0x999u);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ValidateFormatTest,
    testing::Values(ValidateCase{"WholeZeroTakesTheFirstRecord", 2, {0, 0}, true, 0x101},
                    ValidateCase{"InsideTheFirstRange", 2, {44100, 0}, true, 0x101},
                    ValidateCase{"OnlyTheSecondRecordAdmits", 2, {96000, 0}, true, 0x201},
                    ValidateCase{"AFractionAboveTheMaximum", 2, {48000, 1}, false, 0},
                    ValidateCase{"AnotherChannelCount", 8, {44100, 0}, false, 0},
                    ValidateCase{"NoRecordAdmits", 2, {32000, 0}, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The outputs follow the input: with the clock-source bit, and with the
// envelope bit whose device wraps every IN packet in 8 + 4 bytes.
class FollowInputTest : public StreamingFixture, public testing::WithParamInterface<UInt32> {};

TEST_P(FollowInputTest, TheOutputStartsFromTheInputAndTheRingKeepsThePattern) {
  // 44 100 Hz: a full-speed packet of 45 sample frames and its envelope fit
  // the endpoint, 48 000 Hz's 48 and the envelope would not.
  plugDevice(false, GetParam(), {44100});
  simulated->isochronous().setEnvelope(GetParam() & 0x800);
  start();
  EXPECT_EQ(output->getOutstandingLists(), 0);
  clk::advance(300 * kMs);
  // 40 lists of the 64 went to the start; each later one resubmits one.
  EXPECT_EQ(input->getOutstandingLists(), 24);
  EXPECT_EQ(output->getOutstandingLists(), 4);
  UInt32 position = block->inputWritePosition;
  for (int step = 0; step < 60; ++step) {
    clk::advance(10 * kMs);
    ASSERT_TRUE(reader().continues(position, block->inputWritePosition)) << step;
    position = block->inputWritePosition;
  }
  EXPECT_TRUE(streamLogLines().empty());
  EXPECT_EQ(simulated->isochronous().capacityViolations(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Flags, FollowInputTest, testing::Values(0x8u, 0x800u),
                         [](const auto& info) {
                           return info.param == 0x8 ? std::string("ClockSources")
                                                    : std::string("InputEnvelope");
                         });

TEST_F(StreamingFixture, AFollowInputStartThatLosesEveryListRaisesTheStreamError) {
  plugDevice(false, 0x8);
  // Every list has one empty record: none counts for the start, none is
  // resubmitted, and the 64 run out.
  std::vector<sim::IsochronousRecordFault> halfEmpty;
  for (int i = 0; i < 64; ++i) halfEmpty.insert(halfEmpty.end(), {kEmpty, kMade});
  simulated->isochronous().scriptRecords(kAudioIn, halfEmpty);
  start();
  ASSERT_TRUE(kext_test::advanceUntil([&] { return block->streamingError == 1; }, 300 * kMs));
  EXPECT_EQ(input->getOutstandingLists(), 0);
  EXPECT_EQ(input->getOutputStartState(), 0u);
  // The service timer restarts the engine, and the start goes through.
  ASSERT_TRUE(kext_test::advanceUntil(
      [&] { return block->streamingError == 0 && output->getOutstandingLists() == 4; },
      2'000 * kMs));
}

}  // namespace
