// Start-up from the bundle's own personalities, and every start step's
// failure undone.
#include <IOKit/IOCatalogue.h>
#include <PlatformClock/PlatformClock.h>
#include <PlatformKernel/FaultInjection.h>
#include <VelmorDeviceIds.h>
#include <libkern/c++/OSNumber.h>

#include <cstdio>

#include "KextHarness.h"

namespace clk = platform::clock;
namespace faults = platform::kernel::faults;
using kext_test::DriverTest;

namespace {

// An initial configuration of 0 means that the device is plugged in unconfigured. The variant
// counts for audio class 1 devices alone, and the initial configuration is passed on for class 2
// alone, so class 1 rows have to keep it at 0 for the request count to come out right.
struct PlugCase {
  const char* name;
  bool audioClass2;
  sim::AudioClass1Variant variant;
  uint8_t initialConfiguration;
  uint8_t runningConfiguration;
  std::vector<std::string> clockNames;
  UInt32 clockIndex;
};
// Gives a failing case its name in the GoogleTest output. It must stay in the namespace of
// PlugCase to be found.
void PrintTo(const PlugCase& c, std::ostream* os) {
  *os << c.name;
}

class PlugTest : public DriverTest, public testing::WithParamInterface<PlugCase> {};

TEST_P(PlugTest, RunsInTheLastConfigurationAndPublishesItsProperties) {
  const PlugCase& c = GetParam();
  auto simulated =
      c.audioClass2 ? kext_test::makeQK20(c.initialConfiguration) : kext_test::makeQK10(c.variant);
  IOUSBHostDevice* device = plug(simulated);
  ASSERT_NE(device, nullptr);
  VelmorUSBAudioDevice3* driver = driverOf(device);
  ASSERT_NE(driver, nullptr);

  EXPECT_EQ(simulated->responder().configurationValue(), c.runningConfiguration);
  const auto sets = kext_test::requestsOf(*simulated, 0x00, kIOUSBDeviceRequestSetConfiguration);
  // Set by the host at plug when it has an initial configuration, and by the
  // driver only when that is not the one it runs in.
  const bool driverSets = c.initialConfiguration != c.runningConfiguration;
  // From 0 to 2 the driver sets it once. From 2 to 2 the host's request is the single one. From 1
  // to 2 there are two, the host's and then the driver's, which is why the next line looks at the
  // last.
  ASSERT_EQ(sets.size(), (c.initialConfiguration ? 1u : 0u) + (driverSets ? 1u : 0u));
  EXPECT_EQ(sets.back().setup.wValue, c.runningConfiguration);
  const auto gets = kext_test::requestsOf(*simulated, 0x80, kIOUSBDeviceRequestGetConfiguration);
  // The driver asks once which configuration is active before it decides whether to set another.
  // The answer is a single byte, hence the length of 1.
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_EQ(gets[0].setup.wLength, 1);

  EXPECT_EQ(kext_test::stringProperty(driver, "IOAudioDeviceName"), "Velmor Quenhardt USB");
  OSNumber* transport = OSDynamicCast(OSNumber, driver->getProperty("IOAudioDeviceTransportType"));
  ASSERT_NE(transport, nullptr);
  EXPECT_EQ(transport->unsigned32BitValue(), 0x75736220u);
  const IOUSBDeviceDescriptor* descriptor = device->getDeviceDescriptor();
  char uid[128];
  // The numbers are taken from the plugged device's descriptor, as four lower-case hex digits with
  // leading zeros. They are followed by the product name and by the serial number behind "S-".
  // Other padding or letter case would already be a different UID.
  std::snprintf(uid, sizeof(uid), "VelmorUSBAudioEngine2:%04x:%04x:%04x:%s:S-%s",
                descriptor->idVendor, descriptor->idProduct, descriptor->bcdDevice,
                c.audioClass2 ? "Velmor QK20" : "Velmor TK10",
                c.audioClass2 ? "QK20-0001" : "TK10-0001");
  EXPECT_EQ(kext_test::stringProperty(driver, "device UID"), uid);
  OSNumber* clock = OSDynamicCast(OSNumber, driver->getProperty("clock source"));
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(clock->unsigned32BitValue(), c.clockIndex);
  EXPECT_EQ(kext_test::stringArrayProperty(driver, "clock source names"), c.clockNames);

  // The engine is attached below the device with its two streams, and the
  // audio interfaces are taken by the interface service.
  VelmorUSBAudioEngine3* engine = engineOf(driver);
  ASSERT_NE(engine, nullptr);
  const kext_test::StreamInterfaces streams = kext_test::streamInterfaces(engine);
  EXPECT_EQ(engine->getInputStreams()->getCount(), 1u);
  EXPECT_EQ(engine->getOutputStreams()->getCount(), 1u);
  // A stream without an interface gives a negative number, so 0 is a valid result here.
  EXPECT_GE(streams.input, 0);
  EXPECT_GE(streams.output, 0);
  int interfaceDrivers = 0;
  // The array is handed over with a reference that this test owns, which is why it is released
  // after the loop.
  OSArray* children = device->copyChildEntries(gIOServicePlane);
  for (unsigned int i = 0; i < children->getCount(); ++i) {
    // The device may have children that are not interfaces, for which the cast gives null. An
    // interface that no driver has taken has no child of its own. Both are passed over before the
    // class name is read.
    auto* interface = OSDynamicCast(IOUSBHostInterface, children->getObject(i));
    IORegistryEntry* client = interface ? interface->getChildEntry(gIOServicePlane) : nullptr;
    if (client &&
        std::string(client->getMetaClass()->getClassName()) == "VelmorUSBInterfaceAudio") {
      ++interfaceDrivers;
    }
  }
  children->release();
  EXPECT_EQ(interfaceDrivers, 3) << "AudioControl and two AudioStreaming interfaces";
}

// The two audio class 1 rows end in configurations 1 and 3, and the class 2 rows in 2: the last
// one wins, not the first. The three class 2 rows differ in the state at plug alone, so they must
// publish the same names and index.
INSTANTIATE_TEST_SUITE_P(Devices, PlugTest,
                         testing::Values(PlugCase{"AudioClass1",
                                                  false,
                                                  sim::AudioClass1Variant::Standard,
                                                  0,
                                                  1,
                                                  {"Internal", "S/PDIF"},
                                                  1},
                                         PlugCase{"AudioClass1ThreeConfigurations",
                                                  false,
                                                  sim::AudioClass1Variant::SeveralConfigurations,
                                                  0,
                                                  3,
                                                  {"Internal", "S/PDIF"},
                                                  1},
                                         PlugCase{"AudioClass2",
                                                  true,
                                                  sim::AudioClass1Variant::Standard,
                                                  0,
                                                  2,
                                                  {"Internal", "ADAT", "Word Clock"},
                                                  0},
                                         PlugCase{"AudioClass2AlreadyConfigured",
                                                  true,
                                                  sim::AudioClass1Variant::Standard,
                                                  2,
                                                  2,
                                                  {"Internal", "ADAT", "Word Clock"},
                                                  0},
                                         PlugCase{"AudioClass2InTheFallbackAtPlug",
                                                  true,
                                                  sim::AudioClass1Variant::Standard,
                                                  1,
                                                  2,
                                                  {"Internal", "ADAT", "Word Clock"},
                                                  0}),
                         [](const testing::TestParamInfo<PlugCase>& info) {
                           return info.param.name;
                         });

// The names here are "Internal" and "S/PDIF", so 2 is the first index past the end and 255 the
// largest a byte can hold. A running driver keeps its earlier index when it gets a bad one; at
// start there is none to keep, so 0 is published.
TEST_F(DriverTest, AClockIndexTheNamesDoNotHaveIsPublishedAsZero) {
  for (uint8_t index : {uint8_t{255}, uint8_t{2}}) {
    auto simulated = kext_test::makeQK10();
    simulated->responder().setClockSourceIndex(index);
    IOUSBHostDevice* device = plug(simulated);
    VelmorUSBAudioDevice3* driver = driverOf(device);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(OSDynamicCast(OSNumber, driver->getProperty("clock source"))->unsigned32BitValue(),
              0u)
        << int(index);
    // The device goes away inside the loop, so the second index meets a driver that starts from
    // nothing. Clearing the list keeps it from naming the unplugged device.
    unplug(device);
    plugged.clear();
  }
}

// Each row sets at most one flag and states both results, so it also shows that the flag leaves
// the other property alone.
struct FlagCase {
  const char* name;
  UInt32 flags;
  const char* deviceName;
  bool transport;
};
void PrintTo(const FlagCase& c, std::ostream* os) {
  *os << c.name;
}

class NameFlagTest : public DriverTest, public testing::WithParamInterface<FlagCase> {};

TEST_P(NameFlagTest, NameAndTransportFollowTheRecoveryFlags) {
  // Has to come before the plug, when the driver is matched and reads its flags.
  addPersonality(velmor_ids::kQK10ProductId, GetParam().flags);
  IOUSBHostDevice* device = plug(kext_test::makeQK10());
  VelmorUSBAudioDevice3* driver = driverOf(device);
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(kext_test::stringProperty(driver, "IOAudioDeviceName"), GetParam().deviceName);
  // Compares presence alone. The value of the transport type is checked in PlugTest.
  EXPECT_EQ(driver->getProperty("IOAudioDeviceTransportType") != nullptr, GetParam().transport);
  // Without 0x8 no clock-source names are read or published.
  EXPECT_EQ(driver->getProperty("clock source names"), nullptr);
}

// Flag 0x200 shortens the name and 0x4 leaves out the transport type. No row contains 0x8, and the
// test body relies on that when it expects no clock-source names.
INSTANTIATE_TEST_SUITE_P(
    Flags, NameFlagTest,
    testing::Values(FlagCase{"None", 0, "Velmor Quenhardt USB", true},
                    FlagCase{"ShortName", 0x200, "Velmor USB", true},
                    FlagCase{"NoTransport", 0x4, "Velmor Quenhardt USB", false}),
    [](const testing::TestParamInfo<FlagCase>& info) { return info.param.name; });

// How one start step is made to fail.
enum class Breaker {
  // The device refuses the request itself.
  SetConfiguration,
  // The device is built with a descriptor of length zero in the middle, so this choice is made
  // when the device is created and the switch below has nothing left to do.
  DescriptorModel,
  // The stream factory is installed so that the engine ends up without streams.
  NoStreams,
  // The streams are created but their initialization fails.
  StreamInit,
  // A call into the kernel layer fails; the case's fault and skip say which one.
  Fault,
};

// The fault and skip fields are read for Breaker::Fault alone; the other rows fill them with
// Buffer and 0. The skip is the number of calls of that kind that still succeed before one fails.
struct StepCase {
  const char* name;
  bool audioClass2;
  Breaker breaker;
  faults::Kind fault;
  int skip;
};
void PrintTo(const StepCase& c, std::ostream* os) {
  *os << c.name;
}

class StartFailureTest : public DriverTest, public testing::WithParamInterface<StepCase> {
 protected:
  // Set in the constructor because GoogleTest runs it before SetUp(). The recording streams are
  // needed to count the live ones and to script a failing initialization.
  StartFailureTest() { recordStreams = true; }
};

// Whatever step fails, the device must end in the same state: no driver, configuration 0, one
// reset, no live stream, no queued read and no child. A new start step needs its own undo and a
// row in the table below.
TEST_P(StartFailureTest, LeavesTheDeviceUnconfiguredWithNothingRunning) {
  const StepCase& c = GetParam();
  auto simulated = c.audioClass2 ? kext_test::makeQK20()
                   : c.breaker == Breaker::DescriptorModel
                       ? kext_test::makeQK10(sim::AudioClass1Variant::ZeroLengthMidWalk)
                       : kext_test::makeQK10();
  switch (c.breaker) {
    case Breaker::SetConfiguration:
      // Aimed at value 2, the configuration the QK20 runs in, so it hits the driver's own request.
      simulated->responder().fail({0x00, kIOUSBDeviceRequestSetConfiguration, 2},
                                  kIOReturnNotResponding);
      break;
    case Breaker::NoStreams:
      kext_test::installStreamFactory(false);
      break;
    case Breaker::StreamInit:
      RecordingStream::script().failInit = true;
      break;
    case Breaker::Fault:
      // Armed right before the plug, so that the skip count begins with the first call the start
      // makes.
      faults::failNext(c.fault, c.skip);
      break;
    case Breaker::DescriptorModel:
      break;
  }
  IOUSBHostDevice* device = plug(simulated);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(driverOf(device), nullptr);
  // Configuration 0 is the unconfigured state, so a configuration set by an earlier step has to be
  // taken back as well.
  EXPECT_EQ(simulated->responder().configurationValue(), 0);
  EXPECT_EQ(simulated->resetCount(), 1);
  EXPECT_EQ(RecordingStream::liveStreams(), 0);
  EXPECT_EQ(simulated->queuedTransfers(0x83), 0u);
  EXPECT_EQ(device->getChildEntry(gIOServicePlane), nullptr) << "no interface left published";

  // Nothing runs on: no timer tick asks the device anything, and the reset
  // does not start matching again.
  const size_t requests = simulated->responder().log().size();
  // Two virtual seconds are more than fifteen timer periods of 128 ms, so a timer left running
  // would have ticked many times.
  clk::advance(2'000'000'000);
  EXPECT_EQ(simulated->responder().log().size(), requests);
  // Checked again after the wait: a reset that started matching anew would run into the next
  // failing or succeeding start and show up as further resets or requests.
  EXPECT_EQ(simulated->resetCount(), 1);
}

// The skip numbers follow the order in which the start makes its buffers. On the QK20 the two
// stream rings come first, then the interrupt buffer (skip 2), then the status block (skip 3). The
// QK10 row has no interrupt buffer, so its status block is already the third and takes skip 2. A
// buffer added earlier in the start shifts these numbers, and the rows would then test a different
// step without saying so.
INSTANTIATE_TEST_SUITE_P(
    Steps, StartFailureTest,
    testing::Values(
        StepCase{"SetConfiguration", true, Breaker::SetConfiguration, faults::Kind::Buffer, 0},
        StepCase{"DescriptorModel", false, Breaker::DescriptorModel, faults::Kind::Buffer, 0},
        StepCase{"NoStreams", true, Breaker::NoStreams, faults::Kind::Buffer, 0},
        StepCase{"StreamInit", true, Breaker::StreamInit, faults::Kind::Buffer, 0},
        StepCase{"TimerSource", true, Breaker::Fault, faults::Kind::TimerSource, 0},
        StepCase{"ThreadCall", true, Breaker::Fault, faults::Kind::ThreadCall, 0},
        StepCase{"InterfaceOpen", true, Breaker::Fault, faults::Kind::InterfaceOpen, 0},
        StepCase{"CopyPipe", true, Breaker::Fault, faults::Kind::CopyPipe, 0},
        // The two streams' rings are the first buffers made.
        StepCase{"InterruptBuffer", true, Breaker::Fault, faults::Kind::Buffer, 2},
        StepCase{"FirstInterruptRead", true, Breaker::Fault, faults::Kind::PipeIO, 0},
        StepCase{"CommandGate", true, Breaker::Fault, faults::Kind::CommandGate, 0},
        StepCase{"StatusBlock", true, Breaker::Fault, faults::Kind::Buffer, 3},
        StepCase{"StatusBlockWithoutInterrupt", false, Breaker::Fault, faults::Kind::Buffer, 2}),
    [](const testing::TestParamInfo<StepCase>& info) { return info.param.name; });

}  // namespace
