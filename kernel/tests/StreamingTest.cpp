// Audio end to end: the real device, engine and isochronous streams over the
// host stand-in and the simulated devices' isochronous endpoints, on
// virtual time.
#include <IOKit/IOKitLib.h>
#include <PlatformClock/PlatformClock.h>
#include <VelmorDeviceIds.h>

#include <cstring>

#include "KextHarness.h"
#include "USDStatusBlock.h"
#include "VelmorUSBAudioInputStream3.h"
#include "VelmorUSBAudioOutputStream3.h"
#include "sim/IsochronousEndpoints.h"

namespace clk = platform::clock;
using kext_test::DriverTest;

namespace {

constexpr UInt64 kMs = 1'000'000;

struct DeviceCase {
  const char* name;
  bool audioClass2;
  uint8_t inEndpoint;
  uint8_t outEndpoint;
  UInt32 channelsIn;
  UInt32 bytesPerSampleIn;
};
void PrintTo(const DeviceCase& c, std::ostream* os) {
  *os << c.name;
}

const DeviceCase kFullSpeed1{"AudioClass1FullSpeed", false, 0x82, 0x01, 2, 3};
const DeviceCase kHighSpeed2{"AudioClass2HighSpeed", true, 0x82, 0x01, 8, 4};

class StreamingTest : public DriverTest, public testing::WithParamInterface<DeviceCase> {
 protected:
  void plugDevice(UInt32 flags) {
    kext_test::useIsochronousStreams();
    const DeviceCase& c = GetParam();
    addPersonality(c.audioClass2 ? velmor_ids::kQK20ProductId : velmor_ids::kQK10ProductId, flags,
                   {44100, 48000}, {16, 24});
    simulated = c.audioClass2 ? kext_test::makeQK20() : kext_test::makeQK10();
    host = plug(simulated);
    driver = host ? driverOf(host) : nullptr;
    ASSERT_NE(driver, nullptr);
    engine = engineOf(driver);
    ASSERT_NE(engine, nullptr);
    input = static_cast<VelmorUSBAudioInputStream3*>(
        streamOf(engine->getInputStreams(), "VelmorUSBAudioInputStream3"));
    output = static_cast<VelmorUSBAudioOutputStream3*>(
        streamOf(engine->getOutputStreams(), "VelmorUSBAudioOutputStream3"));
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);
  }

  // The list's first stream when it is of that class (the driver's type
  // information lives in the bundle).
  static IOService* streamOf(OSArray* streams, const std::string& className) {
    auto* stream = streams ? static_cast<IOService*>(streams->getObject(0)) : nullptr;
    return stream && className == stream->getMetaClass()->getClassName() ? stream : nullptr;
  }

  UInt8* ring(UInt32 type) {
    IOBufferMemoryDescriptor* buffer = driver->getBuffer(type);
    if (!buffer) return nullptr;
    auto* bytes = static_cast<UInt8*>(buffer->getBytesNoCopy());
    buffer->release();
    return bytes;
  }

  std::shared_ptr<sim::SimulatedUsbDevice> simulated;
  IOUSBHostDevice* host = nullptr;
  VelmorUSBAudioDevice3* driver = nullptr;
  VelmorUSBAudioEngine3* engine = nullptr;
  VelmorUSBAudioInputStream3* input = nullptr;
  VelmorUSBAudioOutputStream3* output = nullptr;
};

uint32_t sampleAt(const UInt8* bytes, UInt32 size) {
  uint32_t value = 0;
  std::memcpy(&value, bytes, size);
  return value;
}

TEST_P(StreamingTest, InputRingReceivesTheDevicePatternWithItsWritePosition) {
  plugDevice(0);
  ASSERT_EQ(kext_test::startHardware(driver), kIOReturnSuccess);
  EXPECT_EQ(input->getOutstandingLists(), 64);
  EXPECT_EQ(output->getOutstandingLists(), 4);
  clk::advance(100 * kMs);
  EXPECT_EQ(input->getOutstandingLists(), 64);
  EXPECT_EQ(output->getOutstandingLists(), 4);
  USDStatusBlock* block = kext_test::statusBlockOf(driver);
  const UInt32 position = block->inputWritePosition;
  EXPECT_GT(position, 0u);
  const UInt32 bytes = GetParam().channelsIn * GetParam().bytesPerSampleIn;
  const UInt8* in = ring(kUSDBufferInput);
  ASSERT_NE(in, nullptr);
  const uint32_t mask = GetParam().bytesPerSampleIn == 4 ? 0xFFFFFFFFu : 0xFFFFFFu;
  for (UInt32 n = 1; n < position; ++n) {
    for (UInt32 c = 0; c < GetParam().channelsIn; ++c) {
      const uint32_t previous = sampleAt(in + (n - 1) * bytes + c * GetParam().bytesPerSampleIn,
                                         GetParam().bytesPerSampleIn);
      const uint32_t now =
          sampleAt(in + n * bytes + c * GetParam().bytesPerSampleIn, GetParam().bytesPerSampleIn);
      ASSERT_EQ(now, (previous + 64) & mask) << n << " " << c;
    }
  }
  kext_test::stopHardware(driver);
}

INSTANTIATE_TEST_SUITE_P(Devices, StreamingTest, testing::Values(kFullSpeed1, kHighSpeed2),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
