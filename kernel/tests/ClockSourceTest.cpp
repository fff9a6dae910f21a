/*
 * Checks how the Audio Class 2.0 control interface answers questions about sample rates by asking
 * the device's clock sources. The fixture plugs in a simulated device with two clocks and attaches
 * a configuration to its descriptor, which yields the control interface. A question passes from
 * there through the request object as USB control requests to the simulated responder, and the
 * reply comes back the same way. Clocks, stalls and scripted replies must be in place on the
 * responder before the question is asked.
 */
#include <IOKit/IOLib.h>
#include <IOKit/usb/IOUSBHostDevice.h>
#include <gtest/gtest.h>

#include "VelmorUSBAudio0200ControlInterface3.h"
#include "VelmorUSBAudioConfiguration3.h"
#include "sim/AudioDeviceSets.h"
#include "sim/UsbBus.h"

namespace {

// The clock requests sent to a plugged simulated device, as the device
// object sends them.
class DeviceClockRequests final : public VelmorUSBAudioClockRequests {
 public:
  explicit DeviceClockRequests(IOUSBHostDevice* device) : device_(device) {}

  // Reads the block in two requests, since its size depends on the subrange count at its start. On
  // success the caller receives the allocation itself; if the first request fails, neither output
  // is written.
  IOReturn getSamplingFrequencyControlRange(UInt8 interfaceNumber, UInt8 clockID, UInt8** block,
                                            UInt32* blockSize) override {
    UInt8 head[14] = {};
    uint32_t transferred = 0;
    IOReturn result = request(0xA1, 2, interfaceNumber, clockID, head, sizeof(head), transferred);
    if (result != kIOReturnSuccess) return result;
    const UInt32 count = head[0] | (head[1] << 8);
    // Two subranges need 2 * 12 + 2 = 26 bytes; a count of zero still asks for the 14 bytes of one
    // subrange.
    const UInt32 size = count ? count * 12 + 2 : 14;
    auto* bytes = static_cast<UInt8*>(IOMallocZero(size));
    result =
        request(0xA1, 2, interfaceNumber, clockID, bytes, static_cast<UInt16>(size), transferred);
    if (result != kIOReturnSuccess) {
      IOFree(bytes, size);
      *block = nullptr;
      return result;
    }
    *block = bytes;
    *blockSize = transferred;
    return kIOReturnSuccess;
  }
  // The rate is written even when the request fails, so the result has to be checked before the
  // rate is used.
  IOReturn getSamplingFrequencyControlCurrent(UInt8 interfaceNumber, UInt8 clockID,
                                              UInt32* rate) override {
    uint32_t transferred = 0;
    UInt8 bytes[4] = {};
    IOReturn result = request(0xA1, 1, interfaceNumber, clockID, bytes, 4, transferred);
    *rate = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<UInt32>(bytes[3]) << 24);
    return result;
  }
  IOReturn setSamplingFrequencyControlCurrent(UInt8 interfaceNumber, UInt8 clockID,
                                              UInt32 rate) override {
    uint32_t transferred = 0;
    // Least significant byte first: 96000 is 0x17700 and goes out as 00 77 01 00.
    UInt8 bytes[4] = {static_cast<UInt8>(rate), static_cast<UInt8>(rate >> 8),
                      static_cast<UInt8>(rate >> 16), static_cast<UInt8>(rate >> 24)};
    return request(0x21, 1, interfaceNumber, clockID, bytes, 4, transferred);
  }

 private:
  IOReturn request(UInt8 type, UInt8 bRequest, UInt8 interfaceNumber, UInt8 clockID, void* data,
                   UInt16 length, uint32_t& transferred) {
    // The index word holds the clock in its high byte and the interface in its low byte, so clock
    // 0x29 on interface 0 gives 0x2900.
    StandardUSB::DeviceRequest setup{type, bRequest, 0x0100,
                                     static_cast<UInt16>(clockID << 8 | interfaceNumber), length};
    return device_->deviceRequest(nullptr, setup, data, transferred);
  }
  IOUSBHostDevice* device_;
};

struct ClockFixture : testing::Test {
  sim::UsbBus bus;
  std::shared_ptr<sim::SimulatedUsbDevice> simulated = std::make_shared<sim::SimulatedUsbDevice>(
      sim::audioClass2Device(sim::AudioClass2Variant::Standard, 1));
  IOUSBHostDevice* device = nullptr;
  VelmorUSBAudioConfiguration3* configuration = nullptr;
  VelmorUSBAudio0200ControlInterface3* control = nullptr;

  void SetUp() override {
    // Clock 0x29 offers two ranges with a gap between 48000 and 88200; clock 0x28 offers none and
    // is judged by its current rate.
    simulated->responder().setClock(0x29, 48000, {{44100, 48000, 0}, {88200, 96000, 0}});
    simulated->responder().setClock(0x28, 48000, {});
    device = bus.plug(simulated);
    configuration = new VelmorUSBAudioConfiguration3;
    configuration->init(1, 1, 1);
    ASSERT_EQ(configuration->attach(device->getConfigurationDescriptor(1)), kIOReturnSuccess);
    control =
        OSDynamicCast(VelmorUSBAudio0200ControlInterface3, configuration->getControlInterface());
    ASSERT_NE(control, nullptr);
  }
  void TearDown() override {
    // The control interface belongs to the configuration and goes with it, so it gets no release
    // of its own.
    configuration->release();
    bus.unplug(device);
  }
};

struct RateCase {
  const char* name;
  // Counted from 1 in descriptor order; 0 names no clock.
  UInt32 clockIndex;
  UInt32 rate;
  bool available;
};
void PrintTo(const RateCase& c, std::ostream* os) {
  *os << c.name;
}

class ClockRateTest : public ClockFixture, public testing::WithParamInterface<RateCase> {};

TEST_P(ClockRateTest, AsksTheClockOfThatIndex) {
  DeviceClockRequests requests(device);
  EXPECT_EQ(control->isAvailableSampleRate(&requests, GetParam().clockIndex, GetParam().rate),
            GetParam().available);
}

INSTANTIATE_TEST_SUITE_P(Clocks, ClockRateTest,
                         testing::Values(RateCase{"ProgrammableInFirstRange", 1, 48000, true},
                                         RateCase{"ProgrammableInSecondRange", 1, 96000, true},
                                         RateCase{"ProgrammableBetweenRanges", 1, 60000, false},
                                         RateCase{"ExternalAtItsRate", 2, 48000, true},
                                         RateCase{"ExternalAtAnotherRate", 2, 44100, false},
                                         RateCase{"NoSuchClock", 3, 48000, false},
                                         RateCase{"IndexZero", 0, 48000, false}),
                         [](const testing::TestParamInfo<RateCase>& info) {
                           return info.param.name;
                         });

TEST_F(ClockFixture, FailedOrMalformedRepliesAnswerNotAvailable) {
  DeviceClockRequests requests(device);
  simulated->responder().stall(0xA1, 1);
  EXPECT_FALSE(control->isAvailableSampleRate(&requests, 2, 48000));
  // The block read claims more subranges than the size asked for holds:
  // only the subranges inside the block count.
  for (UInt32 rate : {48000u, 96000u}) {
    // The first reply's count of 2 leads to a request for 26 bytes, but 14 arrive: one subrange,
    // 44100 to 48000. The claimed 200 must not carry the search past it.
    simulated->responder().reply(0xA1, 2, {2, 0}, 1);
    simulated->responder().reply(0xA1, 2, {200, 0, 0x44, 0xAC, 0, 0, 0x80, 0xBB, 0, 0, 0, 0, 0, 0},
                                 1);
    EXPECT_EQ(control->isAvailableSampleRate(&requests, 1, rate), rate == 48000) << rate;
  }
  EXPECT_FALSE(control->isAvailableSampleRate(nullptr, 1, 48000));
}

TEST_F(ClockFixture, CurrentRateUsesTheFirstClockSource) {
  DeviceClockRequests requests(device);
  UInt32 rate = 0;
  EXPECT_EQ(control->getCurrentSampleRate(&requests, &rate), kIOReturnSuccess);
  EXPECT_EQ(rate, 48000u);
  // The first clock covers 44100 while the second stands at 48000 only, so a yes shows which one
  // was asked.
  EXPECT_TRUE(control->isAvailableSampleRate(&requests, 44100));
  EXPECT_EQ(control->setCurrentSampleRate(&requests, 96000), kIOReturnSuccess);
  EXPECT_EQ(simulated->responder().clockRate(0x29), 96000u);
  EXPECT_EQ(control->getCurrentSampleRate(nullptr, &rate), kIOReturnBadArgument);
  EXPECT_EQ(control->setCurrentSampleRate(nullptr, 44100), kIOReturnBadArgument);

  // With no descriptor attached there are no clock sources: reading and setting report success yet
  // do nothing, so the 7 stays, and 44100 is not available.
  VelmorUSBAudio0200ControlInterface3* bare = new VelmorUSBAudio0200ControlInterface3;
  bare->init();
  rate = 7;
  EXPECT_EQ(bare->getCurrentSampleRate(&requests, &rate), kIOReturnSuccess);
  EXPECT_EQ(rate, 7u);
  EXPECT_EQ(bare->setCurrentSampleRate(&requests, 44100), kIOReturnSuccess);
  EXPECT_FALSE(bare->isAvailableSampleRate(&requests, 44100));
  bare->release();
}

}  // namespace
