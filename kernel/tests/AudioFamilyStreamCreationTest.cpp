// The audio family front-end's engine makes its streams from the simulated
// Audio Class 2.0 device's descriptors and the personality: which settings
// qualify, the formats each stream offers, its current format, the rate
// chosen, and the offsets and latencies of that rate.
#include <IOKit/audio/IOAudioStream.h>
#include <gtest/gtest.h>
#include <libkern/c++/OSArray.h>
#include <libkern/c++/OSNumber.h>

#include <string>
#include <vector>

#include "FrontEndDeviceFixture.h"

namespace {

using namespace frontend_test;

struct Offered {
  UInt32 channels;
  UInt8 depth;
  UInt8 width;
  // Alternate setting in the high byte, interface in the low one: 0x0201 is setting 2 of interface
  // 1.
  UInt32 tag;
  UInt32 rate;
};

// Flattens the stream's list in its own order, which matters because the vectors are compared
// element by element. The expectations inside record a failure without ending the loop, so the
// caller still gets the complete list to compare.
std::vector<Offered> offered(const IOAudioStream* stream) {
  std::vector<Offered> formats;
  for (UInt32 i = 0; i < stream->getNumAvailableFormats(); ++i) {
    const IOAudioStream::AvailableFormat* format = stream->getAvailableFormat(i);
    // A format covers a single rate rather than a range, which is why keeping the minimum alone
    // loses nothing.
    EXPECT_EQ(format->minimum.whole, format->maximum.whole);
    EXPECT_EQ(format->format.fIsMixable, 1);
    formats.push_back({format->format.fNumChannels, format->format.fBitDepth,
                       format->format.fBitWidth, format->format.fDriverTag, format->minimum.whole});
  }
  return formats;
}

// Stands in the same namespace as Offered so that argument-dependent lookup finds it from inside
// std::vector's comparison and EXPECT_EQ.
bool operator==(const Offered& a, const Offered& b) {
  return a.channels == b.channels && a.depth == b.depth && a.width == b.width && a.tag == b.tag &&
         a.rate == b.rate;
}

// GoogleTest finds this by argument-dependent lookup and prints readable values instead of raw
// bytes. The int conversions keep the 8-bit fields from being written as characters, and std::dec
// undoes std::hex before the rate: "8ch 24/32 tag 101 @48000".
void PrintTo(const Offered& o, std::ostream* out) {
  *out << o.channels << "ch " << int{o.depth} << "/" << int{o.width} << " tag " << std::hex << o.tag
       << std::dec << " @" << o.rate;
}

// The simulated device: OUT interface 1 (alternate setting 1: 8 channels of
// 24 bits in 4 bytes; 2: stereo 16-bit), IN interface 2 (1: 8 channels of 24
// bits in 4 bytes); its clock offers 44100 and 48000.
const std::vector<Offered> kEightChannelOut = {{8, 24, 32, 0x0101, 44100},
                                               {8, 24, 32, 0x0101, 48000}};
const std::vector<Offered> kStereoOut = {{2, 16, 16, 0x0201, 44100}, {2, 16, 16, 0x0201, 48000}};
const std::vector<Offered> kEightChannelIn = {{8, 24, 32, 0x0102, 44100},
                                              {8, 24, 32, 0x0102, 48000}};

// The order of the arguments is the expected order of the formats: the first setting's rates, then
// the second's.
std::vector<Offered> joined(std::vector<Offered> a, const std::vector<Offered>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct CreationCase {
  const char* name;
  std::vector<UInt32> bits;
  UInt32 clockRate;
  bool starts;
  // For a case that does not start, this and the fields below are not looked at.
  UInt32 rate;  // chosen
  std::vector<Offered> output;
  Offered currentOutput;
};

class StreamCreationTest : public FrontEndDeviceTest,
                           public testing::WithParamInterface<CreationCase> {};

TEST_P(StreamCreationTest, TheEngineMakesItsStreamsFromTheDescriptorModel) {
  const CreationCase& c = GetParam();
  // Both describe the device about to be started, so they are set before startDevice.
  bitResolutions = c.bits;
  clockRate = c.clockRate;
  ASSERT_EQ(startDevice(0), c.starts);
  if (!c.starts) return;
  VelmorUSBAudioEngine2* engine = device->getCurrentAudioEngine();
  VelmorUSBAudioOutputStream* output = nullptr;
  VelmorUSBAudioInputStream* input = nullptr;
  // A fatal assertion inside the helper would return from the helper alone. This wrapper ends the
  // test too, before a stream pointer that is still null gets used.
  ASSERT_NO_FATAL_FAILURE(engineStreams(engine, &output, &input));
  EXPECT_EQ(engine->getNumAudioStreams(), 2u) << "one stream per interface";
  EXPECT_EQ(offered(output), c.output);
  EXPECT_EQ(offered(input), kEightChannelIn);
  const IOAudioStreamFormat* format = output->getFormat();
  // The stream's format carries no rate, so the case's own fills that field; the engine's actual
  // rate is checked separately below.
  EXPECT_EQ((Offered{format->fNumChannels, format->fBitDepth, format->fBitWidth, format->fDriverTag,
                     c.rate}),
            c.currentOutput)
      << "the last qualifying setting's format is current";
  EXPECT_EQ(input->getFormat()->fDriverTag, 0x0102u);
  EXPECT_EQ(output->getStartingChannelID(), 1u);
  EXPECT_EQ(input->getStartingChannelID(), 1u);
  EXPECT_EQ(engine->getSampleRate()->whole, c.rate);
  // 0.4 s of frames: 48000 / 100 * 40 = 19200, and 44100 gives 441 * 40 = 17640. Both rates divide
  // by 100 without a remainder.
  EXPECT_EQ(engine->getNumSampleFramesPerBuffer(), c.rate / 100 * 40);
  // The rings are the alternate settings' frames of 0.4 s.
  EXPECT_EQ(output->getSampleBufferSize(),
            c.rate / 100 * 40 * format->fBitWidth / 8 * format->fNumChannels);
  // Four bytes for each of eight channels, though a sample has 24 bits: 19200 frames take 614400
  // bytes. The stereo 16-bit output ring takes 76800 at the same rate.
  EXPECT_EQ(input->getSampleBufferSize(), c.rate / 100 * 40 * 4 * 8);
}

// Both directions need a qualifying setting. With {16} the output still has its stereo one, but
// the input offers just 24 bits, so the whole start fails. A clock at 96000, which is not offered,
// does not fail the start; the first rate, 44100, is chosen.
INSTANTIATE_TEST_SUITE_P(
    Personalities, StreamCreationTest,
    testing::Values(CreationCase{"AtTheDevicesRate",
                                 {16, 24},
                                 48000,
                                 true,
                                 48000,
                                 joined(kEightChannelOut, kStereoOut),
                                 {2, 16, 16, 0x0201, 48000}},
                    CreationCase{"AtTheDevicesOtherRate",
                                 {16, 24},
                                 44100,
                                 true,
                                 44100,
                                 joined(kEightChannelOut, kStereoOut),
                                 {2, 16, 16, 0x0201, 44100}},
                    CreationCase{"ADeviceRateNotOfferedTakesTheFirst",
                                 {16, 24},
                                 96000,
                                 true,
                                 44100,
                                 joined(kEightChannelOut, kStereoOut),
                                 {2, 16, 16, 0x0201, 44100}},
                    CreationCase{"OnlyTwentyFourBits",
                                 {24},
                                 48000,
                                 true,
                                 48000,
                                 kEightChannelOut,
                                 {8, 24, 32, 0x0101, 48000}},
                    CreationCase{"NoInputQualifies", {16}, 48000, false, 0, {}, {}},
                    CreationCase{"NoBitResolutions", {}, 48000, false, 0, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct OffsetCase {
  const char* name;
  // One entry per listed rate, in the same order; an empty vector leaves that property unset.
  std::vector<UInt32> offsetO, offsetI, latencyO, latencyI;
  UInt32 outputOffset, inputOffset, outputLatency, inputLatency;
};

class SampleOffsetTest : public FrontEndDeviceTest,
                         public testing::WithParamInterface<OffsetCase> {};

// The engine starts at 48000 Hz, the second of "SampleRates" [44100, 48000].
TEST_P(SampleOffsetTest, TheFamilyTakesTheOffsetsAndLatenciesOfTheRate) {
  const OffsetCase& c = GetParam();
  ASSERT_TRUE(startDevice(0));
  const std::pair<const char*, const std::vector<UInt32>*> arrays[] = {
      {"SampleOffsetO", &c.offsetO},
      {"SampleOffsetI", &c.offsetI},
      {"SampleLatencyO", &c.latencyO},
      {"SampleLatencyI", &c.latencyI}};
  for (const auto& [key, values] : arrays) {
    if (values->empty()) continue;
    OSArray* array = numbers(*values);
    device->setProperty(key, array);
    array->release();
  }
  VelmorUSBAudioEngine2* engine = device->getCurrentAudioEngine();
  // Starting has already taken the offsets, before the arrays above were set, so they are taken
  // again. 48000 has index 1: {0, 100} gives 100.
  engine->updateSampleOffsets(48000);
  EXPECT_EQ(engine->getOutputSampleOffset(), c.outputOffset);
  EXPECT_EQ(engine->getInputSampleOffset(), c.inputOffset);
  const auto number = [&](const char* key) {
    auto* value = OSDynamicCast(OSNumber, engine->getProperty(key));
    // A missing property yields a value that cannot pass for the latency 0 several cases expect.
    return value ? value->unsigned32BitValue() : 0xFFFFFFFFu;
  };
  EXPECT_EQ(number("IOAudioEngineOutputSampleLatency"), c.outputLatency);
  EXPECT_EQ(number("IOAudioEngineInputSampleLatency"), c.inputLatency);
}

// At 48000 the defaults are 48 and 61 frames of offset and no latency. They apply when the array
// is missing, when the entry at index 1 is 0, and when the array is too short to have one. {100}
// therefore gives 48: the entry of another rate is not borrowed.
INSTANTIATE_TEST_SUITE_P(
    Arrays, SampleOffsetTest,
    testing::Values(OffsetCase{"None", {}, {}, {}, {}, 48, 61, 0, 0},
                    OffsetCase{"Listed", {0, 100}, {0, 70}, {0, 12}, {0, 9}, 100, 70, 12, 9},
                    OffsetCase{"ZerosTakeTheDefaults", {100, 0}, {70, 0}, {}, {}, 48, 61, 0, 0},
                    OffsetCase{"ShortArrays", {100}, {70}, {12}, {9}, 48, 61, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Sets no arrays and does not call updateSampleOffsets, so the defaults found here show that the
// start itself applies the offsets.
TEST_F(FrontEndDeviceTest, TheStartingRatesOffsetsAreTheFamilys) {
  ASSERT_TRUE(startDevice(0));
  VelmorUSBAudioEngine2* engine = device->getCurrentAudioEngine();
  EXPECT_EQ(engine->getOutputSampleOffset(), 48u);
  EXPECT_EQ(engine->getInputSampleOffset(), 61u);
}

}  // namespace
