// The audio family front-end's streams: the channels the device names
// before "NA" for an interface's valid alternate setting, a client's format
// whose alternate setting follows its rate under "RecoveryFlags" 0x20, the
// other streams following a format change (0x20, 0x800), and
// the engine setting the input's format again when the named channels
// change. Against a simulated Audio Class 2.0 device with the streams'
// own transfers.
#include <IOKit/audio/IOAudioStream.h>
#include <gtest/gtest.h>
#include <libkern/c++/OSDictionary.h>
#include <libkern/c++/OSString.h>

#include <string>
#include <vector>

#include "FrontEndStreamsFixture.h"
#include "VelmorUSBAudioRecoveryFlags.h"
#include "VelmorUSBAudioStreamControl.h"

namespace {

using namespace frontend_test;

using StreamFormatTest = FrontEndStreamsTest;

// Requests for an interface's valid alternate settings (CUR, selector 2).
size_t validAlternateReads(const sim::SimulatedUsbDevice& device, uint16_t interfaceNumber) {
  size_t count = 0;
  for (const auto& record : const_cast<sim::SimulatedUsbDevice&>(device).responder().log()) {
    count += record.setup.bmRequestType == 0xA1 && record.setup.bRequest == 1 &&
             record.setup.wValue == 0x0200 && (record.setup.wIndex & 0xFF) == interfaceNumber;
  }
  return count;
}

struct VirtualCase {
  const char* name;
  bool input;
  uint8_t bitmap;  // the interface's valid alternate settings
  std::vector<std::string> names;
  bool refused;  // the valid-alternate request fails
  UInt32 count;
};

class VirtualChannelsTest : public StreamFormatTest,
                            public testing::WithParamInterface<VirtualCase> {};

TEST_P(VirtualChannelsTest, CountsTheNamesBeforeTheFirstNAOfTheValidSetting) {
  const VirtualCase& c = GetParam();
  ASSERT_TRUE(start(0));
  const uint8_t interfaceNumber = c.input ? 2 : 1;
  simulated->responder().setValidAlternateSettings(interfaceNumber, c.bitmap);
  simulated->responder().setChannelNames(c.input, c.names);
  if (c.refused) simulated->responder().stall(0xA1, 1, 4);
  VelmorUSBAudioStream2* stream = c.input ? input : output;
  EXPECT_EQ(clk::runAdvancing([&] { return stream->getVirtualNumChannels(); }), c.count);
  for (const auto& record : simulated->responder().log()) {
    if (record.setup.bmRequestType != 0xC0) continue;
    EXPECT_EQ(record.setup.bRequest, 6);
    EXPECT_EQ((record.setup.wValue & 0x8000) != 0, c.input);
  }
}

const std::vector<std::string> kEightWithTwoNA = {"In 1", "In 2", "In 3", "In 4",
                                                  "In 5", "In 6", "NA",   "NA"};

INSTANTIATE_TEST_SUITE_P(
    Cases, VirtualChannelsTest,
    testing::Values(VirtualCase{"SeventhAndEighthNA", true, 0x02, kEightWithTwoNA, false, 6},
                    VirtualCase{
                        "NoNA", true, 0x02, {"1", "2", "3", "4", "5", "6", "7", "8"}, false, 8},
                    VirtualCase{"NoNames", true, 0x02, {}, false, 0},
                    VirtualCase{"NoValidSetting", true, 0x00, kEightWithTwoNA, false, 0},
                    VirtualCase{"RefusedRequest", true, 0x02, kEightWithTwoNA, true, 0},
                    // Interface 1's second setting is the stereo one.
                    VirtualCase{"OutputSecondSetting", false, 0x04, {"Main L", "NA"}, false, 1},
                    VirtualCase{"OutputFirstSetting",
                                false,
                                0x06,
                                {"1", "2", "3", "NA", "5", "6", "7", "8"},
                                false,
                                3}),
    [](const auto& info) { return std::string(info.param.name); });

struct FollowCase {
  const char* name;
  UInt32 flags;
  UInt32 channels;  // of the format asked for
  UInt32 tag;
  UInt32 rate;  // in the dictionary; 0: none
  IOReturn result;
  UInt32 formatChannels;  // the output's afterwards
  UInt32 formatTag;
  UInt32 ringChannels;  // what a ring frame holds: the setting's channels
};

class FollowRateTest : public StreamFormatTest, public testing::WithParamInterface<FollowCase> {};

TEST_P(FollowRateTest, TheAlternateSettingFollowsTheRateWithTheFlag) {
  const FollowCase& c = GetParam();
  ASSERT_TRUE(start(c.flags));
  // The device's valid setting for interface 1 is now its eight-channel
  // first; the stream keeps the stereo one it was told at start until a
  // rate makes it ask again.
  simulated->responder().setValidAlternateSettings(1, 0x02);
  EXPECT_EQ(clientSetsFormat(output, pcm(c.channels, 16, 16, c.tag), c.rate), c.result);
  EXPECT_EQ(output->getFormat()->fNumChannels, c.formatChannels);
  EXPECT_EQ(output->getFormat()->fDriverTag, c.formatTag);
  EXPECT_EQ(output->getRingChannels(), c.ringChannels);
  EXPECT_EQ(output->getSizeOfSample(), c.ringChannels * 2);
  // Without the flag every qualifying setting's formats stay offered.
  for (UInt32 i = 0;
       (c.flags & kRecoveryFormatPerAlternateSetting) && i < output->getNumAvailableFormats();
       ++i) {
    EXPECT_EQ(output->getAvailableFormat(i)->format.fNumChannels, c.formatChannels)
        << "the offered formats follow the setting";
  }
  if (c.result == kIOReturnSuccess && c.rate) {
    EXPECT_EQ(engine->getSampleRate()->whole, c.rate);
    EXPECT_EQ(simulated->responder().clockRate(0x29), c.rate);
  }
}

constexpr UInt32 kFollow = kRecoveryFormatPerAlternateSetting;

INSTANTIATE_TEST_SUITE_P(Cases, FollowRateTest,
                         testing::Values(FollowCase{"WithRate", kFollow, 2, 0x0201, 44100,
                                                    kIOReturnSuccess, 8, 0x0101, 8},
                                         FollowCase{"WithRateNoFlag", 0, 2, 0x0201, 44100,
                                                    kIOReturnSuccess, 2, 0x0201, 2},
                                         FollowCase{"NoRateOtherChannels", kFollow, 6, 0x0101, 0,
                                                    kIOReturnSuccess, 6, 0x0101, 2},
                                         FollowCase{"NoRateOtherChannelsNoFlag", 0, 6, 0x0101, 0,
                                                    kIOReturnBadArgument, 2, 0x0201, 2},
                                         FollowCase{"RateTheClockLacks", kFollow, 2, 0x0201, 96000,
                                                    kIOReturnBadArgument, 2, 0x0201, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  UInt8 depth;  // of the format asked for, two channels
  UInt32 rate;  // in the dictionary; 0: none
};

class RefusedFormatTest : public StreamFormatTest,
                          public testing::WithParamInterface<RefusedCase> {};

// A bit depth the stream does not offer, or a rate the device's clock has
// but the personality does not list, on an alternate setting the rate would
// pick: nothing of the stream or the device changes.
TEST_P(RefusedFormatTest, AFormatTheFamilyRefusesLeavesTheStreamAndTheDevice) {
  ASSERT_TRUE(start(kFollow));
  simulated->responder().setValidAlternateSettings(1, 0x02);
  simulated->responder().setClock(0x29, kRate, {{44100, 48000, 0}, {96000, 96000, 0}});
  simulated->responder().clearLog();
  const IOAudioStreamFormat current = *output->getFormat();
  const UInt8 depth = GetParam().depth;
  EXPECT_EQ(
      clientSetsFormat(output, pcm(2, depth, depth == 24 ? 32 : depth, 0x0201), GetParam().rate),
      kIOReturnBadArgument);
  EXPECT_EQ(output->getTransfers()->getFormat()->fBitDepth, 16);
  EXPECT_EQ(simulated->responder().clockRate(0x29), kRate) << "no rate reached the device";
  EXPECT_TRUE(simulated->responder().log().empty()) << "refused before any request";
  for (UInt32 i = 0; i < output->getNumAvailableFormats(); ++i) {
    EXPECT_EQ(output->getAvailableFormat(i)->format.fNumChannels, current.fNumChannels)
        << "the offered formats stay";
  }
  // The current format still follows a rate the device changes to.
  EXPECT_EQ(clientSetsFormat(output, current, 44100), kIOReturnSuccess);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedFormatTest,
                         testing::Values(RefusedCase{"WithoutARate", 24, 0},
                                         RefusedCase{"AtARate", 24, 44100},
                                         RefusedCase{"AtAnUnlistedRate", 16, 96000}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PickCase {
  const char* name;
  UInt32 rate;  // in the dictionary; 0: none, the engine's own
  std::vector<std::string> names;
  UInt32 inputChannels;
};

class PickedFormatTest : public StreamFormatTest, public testing::WithParamInterface<PickCase> {};

// The output's format changes; the input takes the device's valid setting
// for it, announcing the channels the device names before "NA", while its
// ring keeps every channel of the setting.
TEST_P(PickedFormatTest, TheOtherStreamTakesItsValidSettingWithTheNamedChannels) {
  const PickCase& c = GetParam();
  ASSERT_TRUE(start(kFollow));
  simulated->responder().setValidAlternateSettings(2, 0x02);
  simulated->responder().setChannelNames(true, c.names);
  EXPECT_EQ(clientSetsFormat(output, *output->getFormat(), c.rate), kIOReturnSuccess);
  EXPECT_EQ(input->getFormat()->fNumChannels, c.inputChannels);
  EXPECT_EQ(input->getFormat()->fDriverTag, 0x0102u);
  EXPECT_EQ(input->getTransfers()->getFormat()->fNumChannels, c.inputChannels);
  EXPECT_EQ(input->getRingChannels(), 8u);
  EXPECT_EQ(engine->getSampleRate()->whole, c.rate ? c.rate : kRate);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PickedFormatTest,
    testing::Values(PickCase{"NewRateTwoNA", 44100, kEightWithTwoNA, 6},
                    PickCase{"NewRateAllNamed", 44100, {"1", "2", "3", "4", "5", "6", "7", "8"}, 8},
                    PickCase{"EnginesRateTwoNA", 0, kEightWithTwoNA, 6}),
    [](const auto& info) { return std::string(info.param.name); });

struct AudioClass1PickCase {
  const char* name;
  bool givenInput;  // the stream the client sets; the other one picks
  UInt32 rate;      // in the dictionary; 0: none, the engine's own
  UInt32 pickedTag;
  // Sampling-frequency requests to the input's endpoint 0x82: with the
  // output given, only a picking input sends one.
  size_t inputEndpointRequests;
};

class AudioClass1PickTest : public StreamFormatTest,
                            public testing::WithParamInterface<AudioClass1PickCase> {
 protected:
  AudioClass1PickTest() { audioClass1 = true; }
};

// The other stream takes the first setting of its own interface that has
// the rate and that it can select; for a new rate that setting's endpoint
// is told the rate first, even one without a sampling-frequency control.
TEST_P(AudioClass1PickTest, TheOtherStreamTakesItsFirstSelectableSettingWithTheRate) {
  const AudioClass1PickCase& c = GetParam();
  ASSERT_TRUE(start(kFollow));
  EXPECT_EQ(output->getFormat()->fDriverTag, 0x0101u) << "the output's own first setting";
  EXPECT_EQ(input->getFormat()->fDriverTag, 0x0102u) << "the input's own";
  VelmorUSBAudioStream2* given = c.givenInput ? input : output;
  VelmorUSBAudioStream2* other = c.givenInput ? output : input;
  EXPECT_EQ(clientSetsFormat(given, *given->getFormat(), c.rate), kIOReturnSuccess);
  EXPECT_EQ(other->getFormat()->fDriverTag, c.pickedTag);
  EXPECT_EQ(other->getTransfers()->getFormat()->fDriverTag, c.pickedTag);
  size_t requests = 0;
  for (const auto& record : simulated->responder().log()) {
    requests += record.setup.bmRequestType == 0x22 && record.setup.bRequest == 1 &&
                record.setup.wIndex == 0x82;
  }
  EXPECT_EQ(requests, c.inputEndpointRequests);
  // The device starts on the first listed rate.
  EXPECT_EQ(engine->getSampleRate()->whole, c.rate ? c.rate : 44100u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AudioClass1PickTest,
    testing::Values(AudioClass1PickCase{"OutputAtANewRate", false, 48000, 0x0102, 1},
                    AudioClass1PickCase{"OutputAtTheEnginesRate", false, 0, 0x0102, 0},
                    AudioClass1PickCase{"InputAtANewRate", true, 48000, 0x0101, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StreamFormatTest, APickedSettingsChannelAndClockNamesAreReadAgain) {
  ASSERT_TRUE(start(kFollow | kRecoveryChannelNames | kRecoveryClockSources));
  simulated->responder().setChannelNames(false, {"Main L", "Main R"});
  const IOAudioStreamFormat format = *output->getFormat();
  ASSERT_EQ(clk::runAdvancing([&] { return output->setFormat(&format, true); }), kIOReturnSuccess);
  auto* names = OSDynamicCast(OSDictionary, engine->getProperty("IOAudioEngineChannelNames"));
  ASSERT_NE(names, nullptr);
  auto* first = OSDynamicCast(OSString, names->getObject("OutputChannel1"));
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->getCStringNoCopy(), "Main L");
  EXPECT_GE(requestsOf(0xC0, 3), 1u) << "the clock-source names";
}

struct MixingCase {
  const char* name;
  UInt32 flags;
  UInt8 inputMixable;  // after the output went not mixable
};

class SameMixingTest : public StreamFormatTest, public testing::WithParamInterface<MixingCase> {
 protected:
  SameMixingTest() {
    variant = sim::AudioClass2Variant::ThirtyTwoBit;
    bitResolutions = {16, 24, 32};
  }
};

TEST_P(SameMixingTest, AFormatWithoutARateTakesTheOtherStreamsMixingAlongWithTheFlag) {
  ASSERT_TRUE(start(GetParam().flags));
  // Each stream was left on its last setting: stereo 32-bit.
  ASSERT_EQ(output->getFormat()->fDriverTag, 0x0301u);
  ASSERT_EQ(input->getFormat()->fDriverTag, 0x0202u);
  for (UInt8 mixable : {0, 1}) {
    IOAudioStreamFormat format = pcm(2, 32, 32, 0x0301);
    format.fIsMixable = mixable;
    ASSERT_EQ(clk::runAdvancing([&] { return output->setFormat(&format, true); }),
              kIOReturnSuccess);
    EXPECT_EQ(output->getFormat()->fIsMixable, mixable);
    const UInt8 expected = mixable ? 1 : GetParam().inputMixable;
    EXPECT_EQ(input->getFormat()->fIsMixable, expected);
    EXPECT_EQ(input->getTransfers()->getFormat()->fIsMixable, expected);
    EXPECT_EQ(input->getFormat()->fDriverTag, 0x0202u);
  }
}

INSTANTIATE_TEST_SUITE_P(Flags, SameMixingTest,
                         testing::Values(MixingCase{"AllStreamsTogether", kRecoveryInputEnvelope,
                                                    0},
                                         MixingCase{"OnlyTheGivenStream", 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct NamesChangeCase {
  const char* name;
  std::vector<std::string> names;
  size_t formatSetAgain;  // the input's valid setting asked again for it
};

class ChannelNamesChangeTest : public StreamFormatTest,
                               public testing::WithParamInterface<NamesChangeCase> {};

TEST_P(ChannelNamesChangeTest, TheInputsFormatIsSetAgainWhenTheNamedChannelsDiffer) {
  ASSERT_TRUE(start(kFollow));
  simulated->responder().setValidAlternateSettings(2, 0x02);
  simulated->responder().setChannelNames(true, GetParam().names);
  simulated->responder().clearLog();
  const UInt32 changes = engine->getCompletedConfigurationChanges();
  ASSERT_EQ(clk::runAdvancing([&] { return device->updatedChannelNames(); }), kIOReturnSuccess);
  // One read counts the names; setting the format again reads once more.
  EXPECT_EQ(validAlternateReads(*simulated, 2), 1 + GetParam().formatSetAgain);
  EXPECT_EQ(input->getFormat()->fNumChannels, 8u);
  EXPECT_EQ(engine->getSampleRate()->whole, kRate);
  EXPECT_EQ(engine->getCompletedConfigurationChanges(), changes + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ChannelNamesChangeTest,
    testing::Values(NamesChangeCase{"AllNamed", {"1", "2", "3", "4", "5", "6", "7", "8"}, 0},
                    NamesChangeCase{"TwoNA", kEightWithTwoNA, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
