/*
 * Takes a test from a bare device to live rings in two steps: plugDevice finds the driver, engine
 * and first stream of each direction and maps the status block, then start runs the hardware and
 * maps both rings. Tests then advance the clock and look at the same memory the driver writes.
 * PatternReader checks the input ring frame by frame against the device's counter, with its
 * geometry taken from the current format.
 */
#pragma once
// The streaming tests' fixture: a simulated device plugged with the driver's
// own isochronous streams, opened and started through the user client as the
// audio server plug-in does, on virtual time.

#include <PlatformKernel/KernelLog.h>
#include <VelmorDeviceIds.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KextHarness.h"
#include "USDStatusBlock.h"
#include "VelmorUSBAudioInputStream3.h"
#include "VelmorUSBAudioOutputStream3.h"
#include "sim/IsochronousEndpoints.h"

namespace kext_test {

// The device's pattern as the input ring holds it: sample frame n carries
// n * 64 + c on channel c, cut to the sample's bytes.
class PatternReader {
 public:
  PatternReader(const UInt8* ring, UInt32 ringFrames, UInt32 channels, UInt32 bytesPerSample)
      : ring_(ring),
        frames_(ringFrames),
        channels_(channels),
        bytes_(bytesPerSample),
        mask_(bytesPerSample >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytesPerSample)) - 1) {}

  // With 2 channels of 3 bytes, frame 5 channel 1 is read at byte 5 * 6 + 3 = 33. The bytes land
  // in the low end of a zeroed value, which relies on a little-endian host and at most 4 bytes a
  // sample.
  uint32_t sample(UInt32 frame, UInt32 channel) const {
    uint32_t value = 0;
    std::memcpy(&value, ring_ + (frame % frames_) * channels_ * bytes_ + channel * bytes_, bytes_);
    return value;
  }
  // True when frames [from, to) (cyclic) continue the counter of frame from - 1.
  ::testing::AssertionResult continues(UInt32 from, UInt32 to) const {
    // Equal bounds check nothing and succeed. The bound to must be below the ring's frame count,
    // or the wrapping n never reaches it.
    for (UInt32 n = from; n != to; n = (n + 1) % frames_) {
      const UInt32 previous = (n + frames_ - 1) % frames_;
      for (UInt32 c = 0; c < channels_; ++c) {
        // The mask lets the counter roll over: in 16 bits 0xFFC0 is followed by 0.
        if (sample(n, c) != ((sample(previous, c) + 64) & mask_)) {
          return ::testing::AssertionFailure()
                 << "gap or repeat at frame " << n << " channel " << c << ": "
                 << sample(previous, c) << " then " << sample(n, c);
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

 private:
  const UInt8* ring_;
  UInt32 frames_;
  UInt32 channels_;
  UInt32 bytes_;
  uint32_t mask_;
};

class StreamingFixture : public DriverTest {
 protected:
  // A test may call this again once it has dropped the client and unplugged the first device, as
  // the pointers are all looked up anew.
  void plugDevice(bool audioClass2, UInt32 flags,
                  const std::vector<UInt32>& rates = {48000, 44100}) {
    kext_test::useIsochronousStreams();
    platform::kernel::clearLog();
    addPersonality(audioClass2 ? velmor_ids::kQK20ProductId : velmor_ids::kQK10ProductId, flags,
                   rates, {16, 24});
    simulated = audioClass2 ? kext_test::makeQK20() : kext_test::makeQK10();
    host = plug(simulated);
    driver = host ? driverOf(host) : nullptr;
    ASSERT_NE(driver, nullptr);
    engine = engineOf(driver);
    ASSERT_NE(engine, nullptr);
    // The cast itself is unchecked and rests on streamOf comparing the class name; a mismatch
    // arrives as null and fails the assertions below.
    input = static_cast<VelmorUSBAudioInputStream3*>(
        streamOf(engine->getInputStreams(), "VelmorUSBAudioInputStream3"));
    output = static_cast<VelmorUSBAudioOutputStream3*>(
        streamOf(engine->getOutputStreams(), "VelmorUSBAudioOutputStream3"));
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);
    client = std::make_unique<UserClientConnection>();
    ASSERT_TRUE(client->isOpen());
    ASSERT_EQ(client->call(kext_test::kUserClientOpen), kIOReturnSuccess);
    block = reinterpret_cast<USDStatusBlock*>(client->map(kUSDBufferStatus));
    ASSERT_NE(block, nullptr);
  }
  void TearDown() override {
    // Harmless when the test has already reset the client.
    client.reset();
    DriverTest::TearDown();
  }

  void start() {
    ASSERT_EQ(client->call(kext_test::kUserClientStartHardware), kIOReturnSuccess);
    inputRing = client->map(kUSDBufferInput);
    outputRing = client->map(kUSDBufferOutput, &outputBytes);
    ASSERT_NE(inputRing, nullptr);
    ASSERT_NE(outputRing, nullptr);
  }

  // The reader keeps the ring pointer and geometry of this moment, so take a new one after mapping
  // the ring again or changing the format.
  PatternReader reader() const {
    const IOAudioStreamFormat* format = input->getFormat();
    return PatternReader(inputRing, engine->getRingFrames(), format->fNumChannels,
                         format->fBitWidth / 8);
  }

  static std::vector<std::string> streamLogLines() {
    std::vector<std::string> lines;
    for (const std::string& line : platform::kernel::logLines()) {
      // Searching backwards from position 0 can match only at the line's start.
      if (line.rfind("[* R ", 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  // The list's first stream when it is of that class (the driver's type
  // information lives in the bundle).
  static IOService* streamOf(OSArray* streams, const std::string& className) {
    auto* stream = streams ? static_cast<IOService*>(streams->getObject(0)) : nullptr;
    return stream && className == stream->getMetaClass()->getClassName() ? stream : nullptr;
  }

  std::shared_ptr<sim::SimulatedUsbDevice> simulated;
  IOUSBHostDevice* host = nullptr;
  VelmorUSBAudioDevice3* driver = nullptr;
  VelmorUSBAudioEngine3* engine = nullptr;
  VelmorUSBAudioInputStream3* input = nullptr;
  VelmorUSBAudioOutputStream3* output = nullptr;
  std::unique_ptr<UserClientConnection> client;
  USDStatusBlock* block = nullptr;
  UInt8* inputRing = nullptr;
  UInt8* outputRing = nullptr;
  // Length of the output mapping: the ring plus the extension behind it.
  uint64_t outputBytes = 0;
};

}  // namespace kext_test
