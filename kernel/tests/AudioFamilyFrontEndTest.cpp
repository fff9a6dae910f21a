// The audio family front-end on a simulated Audio Class 2.0 device: its
// engine's format changes and mute, its device's names, properties,
// clock-source selector, error recovery and power states.
#include <IOKit/audio/IOAudioStream.h>
#include <PlatformClock/PlatformClock.h>
#include <PlatformClock/RunAdvancing.h>
#include <PlatformKernel/FaultInjection.h>
#include <gtest/gtest.h>
#include <libkern/c++/OSNumber.h>
#include <libkern/c++/OSString.h>

#include <string>
#include <vector>

#include "FrontEndDeviceFixture.h"
#include "ToneClient.h"
#include "VelmorDeviceIds.h"
#include "VelmorUSBAudioDevice2.h"
#include "VelmorUSBAudioEngine2.h"
#include "VelmorUSBAudioInputStream.h"
#include "VelmorUSBAudioOutputStream.h"
#include "VelmorUSBAudioRecoveryFlags.h"
#include "VelmorUSBAudioSampleConversion.h"
#include "sim/AudioDeviceSets.h"
#include "sim/UsbBus.h"

namespace clk = platform::clock;

namespace {

using namespace frontend_test;

// The engine the device made, with its streams from the descriptor model.
class AudioFamilyFrontEndTest : public FrontEndDeviceTest {
 protected:
  // Starts the device with no recovery flags, so these tests see the plain behaviour: no status
  // interrupt and no clock-source selector asked for.
  void SetUp() override {
    FrontEndDeviceTest::SetUp();
    ASSERT_TRUE(startDevice(0));
    engine = device->getCurrentAudioEngine();
    ASSERT_NE(engine, nullptr);
    engineStreams(engine, &output, &input);
  }
  void advanceMs(int ms) {
    for (int i = 0; i < ms; ++i) clk::advance(1'000'000);
  }

  VelmorUSBAudioEngine2* engine = nullptr;
  VelmorUSBAudioOutputStream* output = nullptr;
  VelmorUSBAudioInputStream* input = nullptr;
};

TEST_F(AudioFamilyFrontEndTest, AClientsFormatChangePausesAndMutesARunningEngine) {
  ToneClient client(kInputChannels);
  // Runs while the clock advances, because starting the engine waits on time that would otherwise
  // stand still.
  ASSERT_EQ(clk::runAdvancing([&] { return engine->startClient(&client); }), kIOReturnSuccess);
  const UInt32 changes = engine->getCompletedConfigurationChanges();
  const IOAudioStreamFormat format = stereo16();
  // The change is made while the client is running. The engine must come back to the running state
  // by itself, with exactly one more completed change and the mute still on.
  EXPECT_EQ(clk::runAdvancing([&] { return output->setFormat(&format, true); }), kIOReturnSuccess);
  EXPECT_EQ(engine->getCompletedConfigurationChanges(), changes + 1);
  EXPECT_EQ(engine->getState(), kIOAudioEngineRunning);
  EXPECT_TRUE(engine->isMuted());
  // The mute of a format change lasts no longer than two seconds.
  advanceMs(2000);
  EXPECT_FALSE(engine->isMuted());
  clk::runAdvancing([&] { engine->stopClient(&client); });
  // The same call on a stopped engine has no sound to cover, so it must succeed without starting a
  // mute.
  EXPECT_EQ(clk::runAdvancing([&] { return output->setFormat(&format, true); }), kIOReturnSuccess);
  EXPECT_FALSE(engine->isMuted()) << "a stopped engine is changed without a mute";
}

TEST_F(AudioFamilyFrontEndTest, WhileMutedBothConversionsLeaveTheBuffersAlone) {
  // Starts the mute by hand; no client runs here, and both conversions are called directly.
  engine->setMuteTimeoutMS(2000);
  std::vector<float> mix(2 * 8, 0.5f);
  // Filled with 7.0 so that any write shows, silence included: the input conversion must not even
  // zero the client's buffer while muted.
  std::vector<float> destination(kInputChannels * 8, 7.0f);
  auto* ring = static_cast<UInt8*>(output->getSampleBuffer());
  EXPECT_EQ(engine->clipOutputSamples(mix.data(), ring, 0, 8, output->getFormat(), output),
            kIOReturnSuccess);
  EXPECT_EQ(ring[0] | ring[1], 0);
  EXPECT_EQ(engine->convertInputSamples(input->getSampleBuffer(), destination.data(), 0, 8,
                                        input->getFormat(), input),
            kIOReturnSuccess);
  EXPECT_EQ(destination, std::vector<float>(kInputChannels * 8, 7.0f));
  // The arguments are checked ahead of the mute, so a missing mix buffer is refused even though
  // nothing would be converted.
  EXPECT_EQ(engine->clipOutputSamples(nullptr, ring, 0, 8, output->getFormat(), output),
            kIOReturnBadArgument);
}

TEST_F(AudioFamilyFrontEndTest, ThirtyTwoBitFormatsAreOfferedMixableAndNotAtEachRate) {
  const IOAudioStreamFormat format = stereo16(1, 32);
  // The saved format decides what is offered, so it has to be set before the list is replaced.
  output->setSavedFormat(&format);
  output->replaceAvailableFormats(4, 0x0204, device->getSampleRateArray());
  ASSERT_EQ(output->getNumAvailableFormats(), 4u);
  // Each of the two rates appears twice in a row, first mixable and then not, which makes 2 x 2 =
  // 4 offers. The minimum and maximum are equal, as each offer stands for a single rate and not a
  // range.
  const UInt32 rates[] = {44100, 44100, 48000, 48000};
  for (UInt32 i = 0; i < 4; ++i) {
    const IOAudioStream::AvailableFormat* offered = output->getAvailableFormat(i);
    EXPECT_EQ(offered->minimum.whole, rates[i]);
    EXPECT_EQ(offered->maximum.whole, rates[i]);
    EXPECT_EQ(offered->format.fIsMixable, i % 2 == 0 ? 1 : 0);
    EXPECT_EQ(offered->format.fNumChannels, 4u);
    EXPECT_EQ(offered->format.fDriverTag, 0x0204u);
  }
  // Other arguments but the same saved format: there are still two offers for each of the two
  // rates.
  output->replaceAvailableFormats(2, 0x0102, device->getSampleRateArray());
  EXPECT_EQ(output->getNumAvailableFormats(), 4u) << "the saved 32-bit format stays";
}

// The names and the transport type depend on separate flags, which the Both case joins: 0x200 |
// 0x4 = 0x204.
struct IdentityCase {
  const char* name;
  UInt32 flags;
  const char* deviceName;
  bool transportType;
};

class DeviceIdentityTest : public FrontEndDeviceTest,
                           public testing::WithParamInterface<IdentityCase> {};

TEST_P(DeviceIdentityTest, NamesAndPropertiesFollowTheRecoveryFlags) {
  const IdentityCase& c = GetParam();
  ASSERT_TRUE(startDevice(c.flags));
  // Gives a missing property the text "(none)", so that presence and content are checked by one
  // comparison.
  const auto text = [&](const char* key) {
    auto* value = OSDynamicCast(OSString, device->getProperty(key));
    return value ? std::string(value->getCStringNoCopy()) : std::string("(none)");
  };
  EXPECT_EQ(text("IOAudioDeviceName"), c.deviceName);
  EXPECT_EQ(text("IOAudioDeviceShortName"), c.deviceName);
  EXPECT_EQ(text("IOAudioDeviceManufacturerName"), "Velmor");
  EXPECT_EQ(text("IOAudioDeviceConfigurationApplication"),
            "com.velmor.VelmorQuenhardtUSBControlPanel2");
  auto* transport = OSDynamicCast(OSNumber, device->getProperty("IOAudioDeviceTransportType"));
  EXPECT_EQ(transport != nullptr, c.transportType);
  if (transport) {
    EXPECT_EQ(transport->unsigned32BitValue(), 0x75736220u);
  }
  // The icon and the bundle are the counterpart of the transport type: a device publishes either
  // the transport type or these three properties, never both.
  EXPECT_EQ(text("IOAudioDeviceIconName"), c.transportType ? "(none)" : "usb");
  EXPECT_EQ(text("IOAudioDeviceIconType"), c.transportType ? "(none)" : "icns");
  EXPECT_EQ(text("IOAudioDeviceLocalizedBundle"),
            c.transportType ? "(none)"
                            : "../../../Library/Audio/Plug-Ins/HAL/VelmorQuenhardtUSBAudio.driver");
  EXPECT_NE(device->getCurrentAudioEngine(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Flags, DeviceIdentityTest,
                         testing::Values(IdentityCase{"None", 0, "Velmor Quenhardt USB", true},
                                         IdentityCase{"ShortNames", 0x200, "Velmor USB", true},
                                         IdentityCase{"NoTransportType", 0x4,
                                                      "Velmor Quenhardt USB", false},
                                         IdentityCase{"Both", 0x204, "Velmor USB", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds the device by hand, since there is no USB device to start it on. It is released and the
// pointer cleared here, before the fixture's own cleanup runs.
TEST_F(FrontEndDeviceTest, StartFailsWithoutAUSBDevice) {
  device = new VelmorUSBAudioDevice2;
  ASSERT_TRUE(device->init(nullptr));
  EXPECT_FALSE(device->start(nullptr));
  device->release();
  device = nullptr;
}

// The kind of call that is made to fail once during the start.
struct StartFaultCase {
  const char* name;
  platform::kernel::faults::Kind fault;
};

class StartFaultTest : public FrontEndDeviceTest,
                       public testing::WithParamInterface<StartFaultCase> {
 protected:
  // Cleared before the base class cleans up, so that a fault that was never used cannot strike
  // there or in a later test.
  void TearDown() override {
    platform::kernel::faults::clear();
    FrontEndDeviceTest::TearDown();
  }
};

// Start fails after the engine was activated: the family calls no stop
// then, so the device lets go of its engine itself.
TEST_P(StartFaultTest, AFailedStartLeavesNoEngineAndTheDeviceUnconfigured) {
  platform::kernel::faults::failNext(GetParam().fault);
  // Started with the status interrupt because two of the three faults, its thread call and its
  // first read, are steps that need it.
  EXPECT_FALSE(startDevice(kRecoveryStatusInterrupt));
  EXPECT_EQ(device->getCurrentAudioEngine(), nullptr);
  EXPECT_EQ(device->getChildEntry(gIOServicePlane), nullptr) << "no engine left attached";
  // Configuration value 0 is the unconfigured state in USB, so the failed start must also undo the
  // configuration it had chosen.
  EXPECT_EQ(simulated->responder().configurationValue(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StartFaultTest,
    testing::Values(StartFaultCase{"TimerSource", platform::kernel::faults::Kind::TimerSource},
                    StartFaultCase{"StatusThreadCall", platform::kernel::faults::Kind::ThreadCall},
                    StartFaultCase{"FirstInterruptRead", platform::kernel::faults::Kind::PipeIO}),
    [](const auto& info) { return std::string(info.param.name); });

class ClockSourceSelectorTest : public FrontEndDeviceTest {
 protected:
  // The log is cleared once the control exists, so the requests that filled it with names are not
  // counted by the tests.
  void SetUp() override {
    FrontEndDeviceTest::SetUp();
    ASSERT_TRUE(startDevice(kRecoveryClockSources));
    control = device->getClockSourceControl();
    ASSERT_NE(control, nullptr);
    simulated->responder().clearLog();
  }
  // Goes through the control as a client would. The clock has to advance meanwhile because the
  // change sends requests and waits for them.
  IOReturn select(SInt32 value) {
    return platform::clock::runAdvancing([&] { return control->setValue(value); });
  }
  IOAudioSelectorControl* control = nullptr;
};

TEST_F(ClockSourceSelectorTest, OffersTheDevicesSourcesAndSelectsWithReadBack) {
  EXPECT_EQ(control->getNumSelections(), 3u);
  EXPECT_STREQ(control->getSelectionText(2), "Word Clock");
  EXPECT_EQ(control->getSubType(), kIOAudioSelectorControlSubTypeClockSource);
  EXPECT_EQ(control->getUsage(), kIOAudioControlUsageInput);
  EXPECT_STREQ(control->getChannelName(), "All Channels");
  EXPECT_EQ(control->getIntValue(), 0);
  VelmorUSBAudioEngine2* engine = device->getCurrentAudioEngine();
  EXPECT_EQ(engine->getNumDefaultAudioControls(), 1u);
  const UInt32 changes = engine->getCompletedConfigurationChanges();
  // Selecting source 2 takes one write, request 5, and one read, request 4. Only after the answer
  // matches do the control and the device's index both move to 2, inside one configuration change.
  EXPECT_EQ(select(2), kIOReturnSuccess);
  EXPECT_EQ(control->getIntValue(), 2);
  EXPECT_EQ(device->getClockSourceIndex(), 2u);
  EXPECT_EQ(requestsOf(0x40, 5), 1u);
  EXPECT_EQ(requestsOf(0xC0, 4), 1u) << "read back";
  EXPECT_EQ(engine->getCompletedConfigurationChanges(), changes + 1);
}

TEST_F(ClockSourceSelectorTest, TheCurrentSourceSendsNoRequest) {
  // Source 0 is the current one after the start, so success is answered without touching the
  // device.
  EXPECT_EQ(select(0), kIOReturnSuccess);
  EXPECT_TRUE(simulated->responder().log().empty());
}

TEST_F(ClockSourceSelectorTest, ARefusedReadBackKeepsTheOldValue) {
  // The device takes the write but then reports source 1 instead of 2. The selection fails, and
  // the driver keeps its old 0 rather than adopting the reported 1.
  simulated->responder().reply(0xC0, 4, {1});
  EXPECT_EQ(select(2), kIOReturnError);
  EXPECT_EQ(control->getIntValue(), 0);
  EXPECT_EQ(device->getClockSourceIndex(), 0u);
}

TEST_F(ClockSourceSelectorTest, AValueOutOfRangeIsRefusedBeforeAnyRequest) {
  // With 3 selections the valid values are 0 to 2, so 3 is the first one past the end. The handler
  // is called directly, without the control in between, so that its own range check is what gets
  // tested.
  for (SInt32 value : {3, -1, 255}) {
    EXPECT_EQ(VelmorUSBAudioDevice2::clockSourceChangeHandler(device, control, 0, value),
              kIOReturnBadArgument);
  }
  EXPECT_EQ(VelmorUSBAudioDevice2::clockSourceChangeHandler(device, nullptr, 0, 1),
            kIOReturnBadArgument);
  EXPECT_TRUE(simulated->responder().log().empty());
}

TEST_F(ClockSourceSelectorTest, NewNamesRebuildTheControl) {
  simulated->responder().setClockSourceNames({"Internal", "S/PDIF"});
  EXPECT_EQ(platform::clock::runAdvancing([&] { return device->updateClockSourceNames(); }),
            kIOReturnSuccess);
  // The control is fetched anew because the rebuild replaces it; the pointer taken in SetUp must
  // not be used after this.
  IOAudioSelectorControl* rebuilt = device->getClockSourceControl();
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(rebuilt->getNumSelections(), 2u);
  EXPECT_STREQ(rebuilt->getSelectionText(1), "S/PDIF");
  // Still one control on the engine: the old one was removed and not merely joined by the new one.
  EXPECT_EQ(device->getCurrentAudioEngine()->getNumDefaultAudioControls(), 1u);
}

TEST_F(FrontEndDeviceTest, WithTheStatusInterruptASelectionIsNotReadBack) {
  ASSERT_TRUE(startDevice(kRecoveryClockSources | kRecoveryStatusInterrupt));
  simulated->responder().clearLog();
  EXPECT_EQ(
      platform::clock::runAdvancing([&] { return device->getClockSourceControl()->setValue(1); }),
      kIOReturnSuccess);
  EXPECT_EQ(requestsOf(0x40, 5), 1u);
  // Without the status interrupt the same kind of selection costs one read; here the write alone
  // is enough for it to succeed.
  EXPECT_EQ(requestsOf(0xC0, 4), 0u);
}

TEST_F(FrontEndDeviceTest, TheServiceTimerRecoversOnItsEighthTick) {
  ASSERT_TRUE(startDevice(0));
  VelmorUSBAudioEngine2* engine = device->getCurrentAudioEngine();
  const UInt32 changes = engine->getCompletedConfigurationChanges();
  ASSERT_TRUE(device->raiseStreamError());
  // The stream error is looked at on every eighth tick, so it may stand for up to eight of them.
  // Recovering from it is one configuration change, with the mute that goes with it.
  advanceTicks(8);
  EXPECT_FALSE(device->hasStreamError());
  EXPECT_EQ(engine->getCompletedConfigurationChanges(), changes + 1);
  EXPECT_TRUE(engine->isMuted());
}

TEST_F(FrontEndDeviceTest, SleepStopsTheTimerInsideAChangeAndWakeCompletesItMuted) {
  ASSERT_TRUE(startDevice(0));
  VelmorUSBAudioEngine2* engine = device->getCurrentAudioEngine();
  const UInt32 changes = engine->getCompletedConfigurationChanges();
  EXPECT_EQ(platform::clock::runAdvancing(
                [&] { return device->setPowerState(kIOAudioDeviceSleep, device); }),
            kIOReturnSuccess);
  // Raised while asleep, so nothing but a running timer could clear it. Sixteen ticks are twice
  // what the recovery needs when awake.
  device->raiseStreamError();
  advanceTicks(16);
  EXPECT_TRUE(device->hasStreamError()) << "no service tick while asleep";
  // Going to sleep opens the change without completing it, so the count must not move until the
  // device wakes.
  EXPECT_EQ(engine->getCompletedConfigurationChanges(), changes);
  // Waking samples the frame clock, which waits for a frame edge.
  EXPECT_EQ(platform::clock::runAdvancing(
                [&] { return device->setPowerState(kIOAudioDeviceActive, device); }),
            kIOReturnSuccess);
  EXPECT_EQ(engine->getCompletedConfigurationChanges(), changes + 1);
  EXPECT_TRUE(engine->isMuted());
  // The error raised during the sleep is still pending, and one full round of eight ticks is
  // enough to clear it.
  advanceTicks(8);
  EXPECT_FALSE(device->hasStreamError()) << "the timer runs again";
}

// The names as the device would list them, and how many of them belong to real channels.
struct NamesCase {
  const char* name;
  std::vector<const char*> names;
  UInt32 count;
};

class NamedChannelsTest : public testing::TestWithParam<NamesCase> {};

TEST_P(NamedChannelsTest, CountsTheChannelsBeforeTheFirstNA) {
  OSArray* names = OSArray::withCapacity(4);
  for (const char* text : GetParam().names) {
    OSString* name = OSString::withCString(text);
    names->setObject(name);
    // The array holds its own reference, so the one from creating the string is dropped at once.
    name->release();
  }
  EXPECT_EQ(VelmorUSBAudioStream2::countNamedChannels(names), GetParam().count);
  names->release();
}

// "NA" ends the count for good: in FirstNA the name behind it is not counted and the result is 0.
// It must be the whole name, so "NAB" counts like any other.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamedChannelsTest,
    testing::Values(NamesCase{"ThirdAndFourthNA", {"In 1", "In 2", "NA", "NA"}, 2},
                    NamesCase{"NoNA", {"In 1", "In 2", "In 3"}, 3}, NamesCase{"NoNames", {}, 0},
                    NamesCase{"FirstNA", {"NA", "In 2"}, 0},
                    NamesCase{"NAOnlyWhole", {"NAB", "In 2"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
