#pragma once
// A simulated computer for the driver's tests: the staged kernel extension
// loaded into the kernel stand-in, a USB bus on the virtual clock, the
// driver's own streams or, where a test asks, recording streams installed in
// the bundle, and helpers to run blocking work while the virtual clock moves.

#include <IOKit/usb/IOUSBHostDevice.h>
#include <PlatformClock/RunAdvancing.h>
#include <gtest/gtest.h>
#include <libkern/c++/OSDictionary.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RecordingStream.h"
#include "VelmorUSBAudioDevice3.h"
#include "VelmorUSBAudioStream3.h"
#include "sim/AudioDeviceSets.h"
#include "sim/UsbBus.h"

namespace kext_test {

// The simulated QK10 (Audio Class 1.0) and QK20 (Audio Class 2.0) with the
// build's ids.
std::shared_ptr<sim::SimulatedUsbDevice> makeQK10(
    sim::AudioClass1Variant variant = sim::AudioClass1Variant::Standard);
std::shared_ptr<sim::SimulatedUsbDevice> makeQK20(
    uint8_t initialConfiguration = 0,
    uint16_t releaseNumber = sim::UsbDeviceProfile{}.releaseNumber);

// The audio endpoints of both simulated devices.
constexpr uint8_t kAudioIn = 0x82;
constexpr uint8_t kAudioOut = 0x01;

// Installs the recording streams' factory in the bundle, or one that makes
// no stream.
void installStreamFactory(bool recording = true);
// The bundle makes its own isochronous streams.
void useIsochronousStreams();

using platform::clock::runAdvancing;
// Advances in small steps until done() holds or limit has passed.
bool advanceUntil(const std::function<bool()>& done, uint64_t limit = 1'000'000'000);

// The device's status block, as its kernel mapping.
USDStatusBlock* statusBlockOf(VelmorUSBAudioDevice3* driver);

// The device's hardware start, which reads the frame clock on virtual time.
IOReturn startHardware(VelmorUSBAudioDevice3* driver);
void stopHardware(VelmorUSBAudioDevice3* driver);

// A new array of 32-bit numbers; the caller releases it.
OSArray* numberArray(const std::vector<UInt32>& values);

// The USB frame number below the driver; a read takes virtual time.
UInt64 currentFrame(VelmorUSBAudioDevice3* driver);

// The request records of one bmRequestType and bRequest.
std::vector<sim::RequestRecord> requestsOf(const sim::SimulatedUsbDevice& device, uint8_t type,
                                           uint8_t request);

// An alternate setting the driver selected: interface and setting.
struct AlternateSelection {
  uint16_t interfaceNumber;
  uint16_t alternateSetting;
  bool operator==(const AlternateSelection&) const = default;
};
void PrintTo(const AlternateSelection& selection, std::ostream* os);
// The alternate settings selected on the device since its request log had
// `from` entries.
std::vector<AlternateSelection> alternateSelections(const sim::SimulatedUsbDevice& device,
                                                    size_t from = 0);

// What the engine did to the device's streams since its request log had
// `from` entries, in the words of the engine: "engineStart" when the input
// stream's interface takes a streaming setting, "engineStop" when the output
// stream's interface goes back to setting 0, "rateChange <rate>" when a
// sampling rate is sent to the device (once for a run of the same rate).
// The interfaces are those of the engine's first input and output streams.
struct StreamInterfaces {
  int input = -1;
  int output = -1;
};
StreamInterfaces streamInterfaces(VelmorUSBAudioEngine3* engine);
std::vector<std::string> engineEvents(const sim::SimulatedUsbDevice& device,
                                      StreamInterfaces interfaces, size_t from);

class DriverTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Plugs the device; matching runs on its own thread.
  IOUSBHostDevice* plug(const std::shared_ptr<sim::SimulatedUsbDevice>& device);
  void unplug(IOUSBHostDevice* device);
  // The driver service below the USB device, or null.
  VelmorUSBAudioDevice3* driverOf(IOUSBHostDevice* device) const;
  // The engine below the driver, or null.
  static VelmorUSBAudioEngine3* engineOf(VelmorUSBAudioDevice3* driver);
  // A personality of the driver class for this product with these flags and
  // arrays, which wins over the bundle's own.
  void addPersonality(uint16_t productID, UInt32 recoveryFlags,
                      const std::vector<UInt32>& sampleRates = {44100, 48000},
                      const std::vector<UInt32>& bitResolutions = {16, 24},
                      const std::vector<std::pair<std::string, std::vector<UInt32>>>& arrays = {});
  // From now on engineEvents() tells what the engine of this driver does to
  // the device's streams.
  void markEngineEvents(const std::shared_ptr<sim::SimulatedUsbDevice>& device,
                        VelmorUSBAudioDevice3* driver);
  std::vector<std::string> engineEvents() const;
  // Runs the system's sleep or wake and waits until the driver took it in.
  void systemSleep();
  void systemWake();

  std::unique_ptr<sim::UsbBus> bus;
  std::vector<IOUSBHostDevice*> plugged;
  // Set before SetUp: the engine gets recording streams, which script what
  // the driver's own streams cannot be made to do.
  bool recordStreams = false;

 private:
  std::shared_ptr<sim::SimulatedUsbDevice> watched_;
  StreamInterfaces watchedInterfaces_;
  size_t watchedFrom_ = 0;
};

// A simulated QK20 plugged and run by the driver.
class QK20DriverTest : public DriverTest {
 protected:
  void SetUp() override;

  std::shared_ptr<sim::SimulatedUsbDevice> simulated;
  IOUSBHostDevice* device = nullptr;
  VelmorUSBAudioDevice3* driver = nullptr;
};

// The user client's method selectors.
enum : uint32_t {
  kUserClientOpen = 0,
  kUserClientClose = 1,
  kUserClientStartHardware = 2,
  kUserClientStopHardware = 3,
  kUserClientGetControlValue = 4,
  kUserClientSetControlValue = 5,
};

// A scalar method of a user-client connection, run while the virtual clock
// moves on (calls that start or change the engine read the frame clock).
kern_return_t callScalarMethod(unsigned int connect, uint32_t selector,
                               const std::vector<uint64_t>& input = {});

// A user-space connection to the first VelmorUSBAudioDevice3, as the audio
// server plug-in opens it.
class UserClientConnection {
 public:
  UserClientConnection();
  ~UserClientConnection();
  UserClientConnection(const UserClientConnection&) = delete;
  UserClientConnection& operator=(const UserClientConnection&) = delete;
  bool isOpen() const { return connect_ != 0; }
  // Calls that start or change the engine read the frame clock: they run
  // while the virtual clock moves on.
  kern_return_t call(uint32_t selector, const std::vector<uint64_t>& input = {});
  // The memory of a type mapped into this task; null when refused.
  uint8_t* map(uint32_t type, uint64_t* size = nullptr);

 private:
  unsigned int service_ = 0;
  unsigned int connect_ = 0;
};

// A notification port registered with a device.
class NotificationPort {
 public:
  explicit NotificationPort(VelmorUSBAudioDevice3* device);
  ~NotificationPort();
  // The (type, value) pairs received so far.
  std::vector<std::pair<UInt32, UInt32>> take();

 private:
  unsigned int port_ = 0;
};

// The (type, value) pairs of the notifications waiting on a port.
std::vector<std::pair<UInt32, UInt32>> receivedNotifications(unsigned int port);

std::string stringProperty(IORegistryEntry* entry, const char* key);
// A 32-bit number property, or -1 when there is none.
long long numberProperty(IORegistryEntry* entry, const char* key);
std::vector<std::string> stringArrayProperty(IORegistryEntry* entry, const char* key);

}  // namespace kext_test
