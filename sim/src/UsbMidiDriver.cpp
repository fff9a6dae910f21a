/*
 * Connects simulated devices to Core MIDI. An arriving device is looked up in the preferences'
 * model list and then published as a MIDI device with one entity per port, either at once or by a
 * publisher thread after a delay. After that, destinations_ routes what the computer sends to the
 * right port, and each port's connection carries its bytes back to a MIDI source. lock_ guards the
 * device and route maps, but is released while bytes are passed to a port.
 */
#include "sim/UsbMidiDriver.h"

#include <CoreFoundation/CoreFoundation.h>
#include <PlatformCF/CFOwned.h>
#include <PlatformCF/CFText.h>
#include <PlatformClock/PlatformClock.h>
#include <VelmorDeviceIds.h>
#include <mach/mach_time.h>

#include <algorithm>
#include <string>

namespace sim {

namespace clk = platform::clock;

namespace {

using CfHeld = platform::cf::CFOwned<CFTypeRef>;

bool setID(MIDIObjectRef object, MIDIUniqueID id) {
  return MIDIObjectSetIntegerProperty(object, kMIDIPropertyUniqueID, id) == noErr;
}

// One delivery to the computer: one packet list of USB-sized packets.
void deliver(MIDIEndpointRef source, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  // Rounds up: 600 bytes in pieces of 256 make three packets, the last with 88 bytes.
  const size_t packets =
      (bytes.size() + UsbMidiDriver::kUsbPieceBytes - 1) / UsbMidiDriver::kUsbPieceBytes;
  // Leaves 12 bytes for each packet's time stamp, length and padding. Whole 32-bit words give the
  // list the alignment it needs.
  std::vector<uint32_t> words((sizeof(MIDIPacketList) + bytes.size() + packets * 12) / 4 + 1);
  auto* list = reinterpret_cast<MIDIPacketList*>(words.data());
  MIDIPacket* packet = MIDIPacketListInit(list);
  for (size_t at = 0; at < bytes.size(); at += UsbMidiDriver::kUsbPieceBytes) {
    const size_t n = std::min(UsbMidiDriver::kUsbPieceBytes, bytes.size() - at);
    packet = MIDIPacketListAdd(list, words.size() * 4, packet, mach_absolute_time(), n,
                               bytes.data() + at);
  }
  MIDIReceived(source, list);
}

}  // namespace

const char* const UsbMidiDriver::kPreferencesDomain = VELMOR_DRIVER_PREFERENCES_DOMAIN;

UsbMidiDriver::UsbMidiDriver() = default;

UsbMidiDriver::~UsbMidiDriver() {
  {
    // The publisher ends first, so that no device can be published while the others are being
    // removed.
    std::unique_lock lock(lock_);
    stopping_ = true;
    clk::notifyAll(changed_);
    if (publisher_.joinable()) clk::wait(lock, changed_, [&] { return publisherEnded_; });
  }
  if (publisher_.joinable()) publisher_.join();
  // Copied because deviceLeft takes the lock and erases from the map being walked.
  std::vector<uint32_t> locations;
  {
    std::lock_guard lock(lock_);
    for (const auto& [location, device] : devices_) locations.push_back(location);
  }
  for (uint32_t location : locations) deviceLeft(location);
}

// Affects later arrivals; a device already waiting keeps its deadline.
void UsbMidiDriver::setPublishDelay(uint64_t nanos) {
  std::lock_guard lock(lock_);
  publishDelay_ = nanos;
}

// Returns the index of the model in the list, or -1 if it is absent. Entries that are not numbers
// are skipped but still count towards the index, and the first of any duplicates wins.
int UsbMidiDriver::modelPosition(const UsbDeviceProfile& profile) {
  const auto domain = platform::cf::makeString(kPreferencesDomain);
  const CfHeld models(CFPreferencesCopyAppValue(CFSTR("BulkModels"), domain.get()));
  // Whatever is not an array of numbers lists nothing.
  if (models == nullptr || CFGetTypeID(models.get()) != CFArrayGetTypeID()) return -1;
  const auto array = static_cast<CFArrayRef>(models.get());
  const uint32_t wanted = (uint32_t{profile.vendorID} << 16) | profile.productID;
  for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
    const CFTypeRef entry = CFArrayGetValueAtIndex(array, i);
    SInt64 value = 0;
    if (CFGetTypeID(entry) != CFNumberGetTypeID() ||
        !CFNumberGetValue(static_cast<CFNumberRef>(entry), kCFNumberSInt64Type, &value)) {
      continue;
    }
    // The cast undoes the sign of a stored 32-bit entry: -1048575 becomes 0xFFF00001 again.
    if (static_cast<uint32_t>(value) == wanted) return static_cast<int>(i);
  }
  return -1;
}

// False means the model is unlisted, the position or port count is out of range, the location is
// taken, or immediate publishing failed. With a delay, true says only that the device is waiting.
bool UsbMidiDriver::deviceArrived(const UsbDeviceProfile& profile,
                                  std::vector<std::shared_ptr<MidiDeviceSide>> ports) {
  const int position = modelPosition(profile);
  // Unique ids keep the model position in bits 8 to 11.
  if (position < 0 || position > 14 || ports.size() > kMostPorts) return false;
  std::unique_lock lock(lock_);
  if (devices_.count(profile.locationID) != 0) return false;
  // Location 0x14100000 at position 2 gives 0x14100300. The scheme relies on the low twelve bits
  // of the location being zero; adding 1 to the position keeps this field from being zero.
  const auto id = static_cast<MIDIUniqueID>(profile.locationID | ((position + 1u) << 8));
  Device& device = devices_
                       .emplace(profile.locationID, Device{profile, std::move(ports), id,
                                                           clk::deadlineAfter(publishDelay_)})
                       .first->second;
  // Tells a waiting publisher that its earliest deadline may have changed.
  ++generation_;
  if (publishDelay_ != 0) {
    startPublisher(lock);
    clk::notifyAll(changed_);
    return true;
  }
  if (publish(device)) return true;
  // Dropping the entry frees the location for another attempt.
  devices_.erase(profile.locationID);
  return false;
}

// Called with lock_ held. It builds the whole MIDI device first and connects the ports only after
// setup has accepted it, so a failure leaves no routes behind.
bool UsbMidiDriver::publish(Device& device) {
  const UsbDeviceProfile& usb = device.profile;
  const auto name = platform::cf::makeString(usb.product);
  const auto manufacturer = platform::cf::makeString(usb.manufacturer);
  MIDIDeviceRef published = 0;
  if (MIDIDeviceCreate(this, name.get(), manufacturer.get(), name.get(), &published) != noErr) {
    return false;
  }
  bool ok = setID(published, device.uniqueID);
  const auto integer = [&](CFStringRef key, SInt32 value) {
    // Once ok is false the remaining properties are skipped, so one test at the end covers them
    // all.
    ok = ok && MIDIObjectSetIntegerProperty(published, key, value) == noErr;
  };
  integer(CFSTR("USBLocationID"), static_cast<SInt32>(usb.locationID));
  integer(CFSTR("USBVendorProduct"),
          static_cast<SInt32>((uint32_t{usb.vendorID} << 16) | usb.productID));
  integer(CFSTR("USBbcdDevice"), usb.releaseNumber);
  integer(CFSTR("USBDeviceSpeed"), usb.speed);
  integer(CFSTR("BulkPorts"), static_cast<SInt32>(device.ports.size()));
  if (!usb.serialNumber.empty()) {
    const auto serial = platform::cf::makeString(usb.serialNumber);
    ok = ok && MIDIObjectSetStringProperty(published, CFSTR("SerialNumber"), serial.get()) == noErr;
  }
  std::vector<MIDIEndpointRef> destinations;
  for (size_t p = 0; ok && p < device.ports.size(); ++p) {
    const auto portName = platform::cf::makeString(usb.product + " Port " + std::to_string(p + 1));
    MIDIEntityRef entity = 0;
    // Port numbers from 1 fill the bits above the lowest four. For device 0x14100300, port 1 is
    // 0x14100310, its source 0x14100311 and its destination 0x14100312.
    const auto entityID = static_cast<MIDIUniqueID>(device.uniqueID | ((p + 1) << 4));
    ok = MIDIDeviceAddEntity(published, portName.get(), false, 1, 1, &entity) == noErr &&
         setID(entity, entityID) && setID(MIDIEntityGetSource(entity, 0), entityID | 1) &&
         setID(MIDIEntityGetDestination(entity, 0), entityID | 2);
    destinations.push_back(MIDIEntityGetDestination(entity, 0));
  }
  if (!ok || MIDISetupAddDevice(published) != noErr) {
    MIDISetupRemoveDevice(published);
    return false;
  }
  device.published = published;
  for (size_t p = 0; p < device.ports.size(); ++p) {
    // Destinations were collected in port order, so index p names the same port in both lists.
    destinations_[destinations[p]] = device.ports[p];
    const MIDIEndpointRef source = MIDIEntityGetSource(MIDIDeviceGetEntity(published, p), 0);
    device.ports[p]->connect([source](std::span<const uint8_t> bytes) { deliver(source, bytes); });
  }
  return true;
}

// Also handles a device still waiting to be published: it has no MIDI object and its ports were
// not connected, so just the entry goes.
void UsbMidiDriver::deviceLeft(uint32_t locationID) {
  MIDIDeviceRef published = 0;
  {
    std::lock_guard lock(lock_);
    const auto found = devices_.find(locationID);
    if (found == devices_.end()) return;
    published = found->second.published;
    for (const std::shared_ptr<MidiDeviceSide>& port : found->second.ports) {
      std::erase_if(destinations_, [&](const auto& entry) { return entry.second == port; });
      if (published != 0) port->connect({});
    }
    devices_.erase(found);
    // Wakes the publisher, which may have been waiting for this device's deadline.
    ++generation_;
    clk::notifyAll(changed_);
  }
  // Outside the lock: removal waits for sends in progress, which take it.
  if (published != 0) MIDISetupRemoveDevice(published);
}

MIDIDeviceRef UsbMidiDriver::publishedDevice(uint32_t locationID) {
  std::lock_guard lock(lock_);
  const auto found = devices_.find(locationID);
  return found == devices_.end() ? 0 : found->second.published;
}

// Data for an unknown destination, such as one whose device has just left, is dropped.
void UsbMidiDriver::send(MIDIEndpointRef destination, const MIDIPacketList& list) {
  std::shared_ptr<MidiDeviceSide> port;
  {
    std::lock_guard lock(lock_);
    const auto found = destinations_.find(destination);
    if (found == destinations_.end()) return;
    // The copy keeps the port alive if the device leaves during the send, which continues without
    // the lock.
    port = found->second;
  }
  // Each packet goes to the device as it came, in USB pieces of at most
  // 256 bytes; packets are never joined, so the device sees the host's own
  // split points.
  const MIDIPacket* packet = &list.packet[0];
  for (UInt32 i = 0; i < list.numPackets; ++i) {
    const std::span<const uint8_t> bytes(packet->data, packet->length);
    // A packet of 300 bytes goes out as 256 and then 44; an empty packet sends nothing.
    for (size_t at = 0; at < bytes.size(); at += kUsbPieceBytes) {
      port->fromHost(bytes.subspan(at, std::min(kUsbPieceBytes, bytes.size() - at)));
    }
    packet = MIDIPacketNext(packet);
  }
}

// Starts the thread on first use only. The wait releases the lock, which the new thread needs
// before it can report that it has started.
void UsbMidiDriver::startPublisher(std::unique_lock<std::mutex>& lock) {
  if (publisher_.joinable()) return;
  publisher_ = clk::startThread([this] { runPublisher(); });
  clk::wait(lock, changed_, [&] { return publisherStarted_; });
}

void UsbMidiDriver::runPublisher() {
  std::unique_lock lock(lock_);
  publisherStarted_ = true;
  clk::notifyAll(changed_);
  while (!stopping_) {
    // With nothing waiting the deadline stays at kNever, and only a change or a stop ends the
    // wait.
    uint64_t due = clk::kNever;
    for (const auto& [location, device] : devices_) {
      if (device.published == 0) due = std::min(due, device.publishAt);
    }
    // Read under the lock, so an arrival or departure during the wait is noticed and the deadline
    // is worked out afresh.
    const uint64_t generation = generation_;
    clk::waitUntil(lock, changed_, due, [&] { return stopping_ || generation_ != generation; });
    if (stopping_) break;
    const uint64_t now = clk::nowNanos();
    for (auto it = devices_.begin(); it != devices_.end();) {
      Device& device = it->second;
      // One pass publishes everything that is due. With deadlines at 5 and 8 seconds, the first
      // pass handles one device and the loop then waits for the other. A device that cannot be
      // published is forgotten.
      if (device.published == 0 && device.publishAt <= now && !publish(device)) {
        it = devices_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // The destructor waits for this flag before it joins the thread.
  publisherEnded_ = true;
  clk::notifyAll(changed_);
}

}  // namespace sim
