#pragma once
// The maker's USB MIDI driver: for each arriving USB device whose (vendor,
// product) stands at position i of "BulkModels" in the driver's preferences,
// it publishes a Core MIDI device with unique id location | ((i + 1) << 8),
// the device's USB identity as properties, and per MIDI port p an entity
// device id | ((p + 1) << 4) with source entity id | 1 and destination
// entity id | 2. It moves the bytes between the endpoints and the port's
// device side. A device that leaves is removed.

#include <CoreMIDI/CoreMIDI.h>
#include <PlatformCoreMIDI/MidiDriver.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sim/MidiDeviceSide.h"
#include "sim/UsbDeviceProfile.h"

namespace sim {

class UsbMidiDriver : public platform::coremidi::MidiDriver {
 public:
  // The preferences domain "BulkModels" is read from.
  static const char* const kPreferencesDomain;
  // What a piece carries at most between the driver and the device.
  static constexpr size_t kUsbPieceBytes = 256;
  // Entity ids hold the port number in 4 bits.
  static constexpr size_t kMostPorts = 15;

  UsbMidiDriver();
  // Removes what it published.
  ~UsbMidiDriver() override;
  UsbMidiDriver(const UsbMidiDriver&) = delete;
  UsbMidiDriver& operator=(const UsbMidiDriver&) = delete;

  // How long, in platform time, after its arrival a device is published; 0
  // publishes during deviceArrived.
  void setPublishDelay(uint64_t nanos);

  // False when the device is not to be published: its model is not listed
  // (or beyond position 14), it has more than kMostPorts ports or a device is
  // already at its location; also, without a delay, when its unique ids are
  // taken (a delayed publication that finds them taken leaves it out).
  bool deviceArrived(const UsbDeviceProfile& profile,
                     std::vector<std::shared_ptr<MidiDeviceSide>> ports);
  void deviceLeft(uint32_t locationID);

  // The Core MIDI device published for the location, or 0.
  MIDIDeviceRef publishedDevice(uint32_t locationID);

  void send(MIDIEndpointRef destination, const MIDIPacketList& list) override;

 private:
  struct Device {
    UsbDeviceProfile profile;
    std::vector<std::shared_ptr<MidiDeviceSide>> ports;
    MIDIUniqueID uniqueID;
    uint64_t publishAt;
    MIDIDeviceRef published = 0;
  };

  // The position of the device's model in "BulkModels", or -1.
  static int modelPosition(const UsbDeviceProfile& profile);
  // Under the lock: publishes the device and connects its ports.
  bool publish(Device& device);
  void startPublisher(std::unique_lock<std::mutex>& lock);
  void runPublisher();

  std::mutex lock_;
  std::condition_variable changed_;
  uint64_t publishDelay_ = 0;
  std::map<uint32_t, Device> devices_;  // by location
  std::map<MIDIEndpointRef, std::shared_ptr<MidiDeviceSide>> destinations_;
  uint64_t generation_ = 0;  // counts arrivals and departures
  std::thread publisher_;
  bool publisherStarted_ = false;
  bool stopping_ = false;
  bool publisherEnded_ = false;
};

}  // namespace sim
