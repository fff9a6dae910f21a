/*
 * Builds a computer from a machine description and keeps its plugged devices by location ID. Each
 * device is registered twice, on the USB bus and with the MIDI driver, and both registrations come
 * and go together when it is plugged, unplugged or rebooted. A mixer that drops off the bus starts
 * a thread here that takes the device away, sleeps, and puts the same objects back. plugMutex_
 * guards the device map, while the audio server starts on its own thread with a separate mutex and
 * a queue of callbacks.
 */
#include "sim/SimulatedComputer.h"

#include <CoreFoundation/CoreFoundation.h>
#include <IOKit/IOCatalogue.h>
#include <PlatformClock/PlatformClock.h>
#include <PlatformKernel/KernelExtensions.h>
#include <PlatformRoot/SimulatedRoot.h>

#include <cstdio>
#include <cstdlib>

#include "sim/DeviceModels.h"
#include "sim/MixerUsbProfiles.h"
#include "sim/SimulatedMixer.h"

namespace sim {

namespace {

// Where the installer puts the USB audio driver.
constexpr const char* kKernelExtension = "/Library/Extensions/VelmorQuenhardtUSBAudio.kext";

}  // namespace

// The steps run in a fixed order and the first failure ends them with null and the reason in
// error. A computer that is only partly built is destroyed on that path, which unplugs the devices
// already in place.
std::unique_ptr<SimulatedComputer> SimulatedComputer::start(const Machine& machine,
                                                            std::string& error, Audio audio) {
  // The MIDI driver reads this list on each arrival, so it has to be written before the first
  // device is plugged.
  if (machine.writesBulkModels && !writeBulkModels(machine.bulkModels, error)) return nullptr;
  std::unique_ptr<SimulatedComputer> computer(new SimulatedComputer);
  if (audio == Audio::Served && !computer->serveAudio(error)) return nullptr;
  // The driver works out a device's publishing deadline when it arrives, so a delay set after
  // plugging would not reach these devices.
  computer->midiDriver_.setPublishDelay(machine.midiPublishDelayNanos);
  for (const MachineDevice& device : machine.devices) {
    if (!computer->plug(device, error)) return nullptr;
  }
  return computer;
}

// Null means either that no machine was asked for or that it failed to start; only a failure
// prints a line to standard error.
std::unique_ptr<SimulatedComputer> SimulatedComputer::startFromEnvironment(Machine& machine) {
  const char* path = std::getenv("VELMOR_MACHINE_FILE");
  if (path == nullptr || *path == '\0') return nullptr;
  std::string error;
  std::unique_ptr<SimulatedComputer> computer;
  if (MachineFile::read(path, machine, error)) computer = start(machine, error, Audio::Served);
  if (computer == nullptr) std::fprintf(stderr, "%s: %s\n", path, error.c_str());
  return computer;
}

SimulatedComputer::~SimulatedComputer() {
  // The start thread uses audioServer_ and the served calls, so it has to end before the members
  // go away.
  if (audioStart_.joinable()) audioStart_.join();
  while (!devices_.empty()) unplug(devices_.begin()->first);
  // No mixer starts another reboot now: unplugging took their handlers.
  for (std::thread& reboot : reboots_) reboot.join();
  // The driver's personalities leave with the computer that installed them.
  if (audioServer_) gIOCatalogue->removeAllDrivers();
}

bool SimulatedComputer::serveAudio(std::string& error) {
  // Loaded before any device is plugged, so the driver matches each one as
  // it arrives.
  if (!platform::kernel::loadKernelExtension(platform::hostPath(kKernelExtension))) {
    error = std::string("the kernel extension ") + kKernelExtension + " cannot be loaded";
    return false;
  }
  audioServer_ = std::make_unique<platform::coreaudio::AudioServer>(
      platform::coreaudio::AudioObjectRegistry::shared());
  // The server starts beside the application, as the system's runs beside
  // it: its plug-in waits a few seconds before it looks for devices.
  audioServed_ = false;
  // The thread captures this, which is why the destructor joins it before anything else.
  audioStart_ = platform::clock::startThread([this] {
    audioServer_->loadPlugIns();
    // The queued calls run with the mutex held, so a drop from another thread either removes them
    // before they start or waits until they have all finished.
    const std::lock_guard held(audioServedMutex_);
    audioServed_ = true;
    for (const std::function<void()>& served : audioServedCalls_) served();
    audioServedCalls_.clear();
  });
  return true;
}

// Before the server is up the call is queued and later runs on the audio start thread. Afterwards
// it runs at once on the caller's thread, with the mutex released.
void SimulatedComputer::whenAudioServed(std::function<void()> served) {
  {
    const std::lock_guard held(audioServedMutex_);
    if (!audioServed_) {
      audioServedCalls_.push_back(std::move(served));
      return;
    }
  }
  served();
}

// Once this returns to another thread, no call queued earlier will still run.
void SimulatedComputer::dropAudioServedCalls() {
  const std::lock_guard held(audioServedMutex_);
  audioServedCalls_.clear();
}

// Installs or clears the reboot handler on those ports that are mixers; other kinds of port are
// passed over.
void SimulatedComputer::handleReboots(const Plugged& plugged, uint32_t locationID, bool handle) {
  for (const std::shared_ptr<MidiDeviceSide>& port : plugged.ports) {
    const auto mixer = std::dynamic_pointer_cast<SimulatedMixer>(port);
    if (mixer == nullptr) continue;
    if (!handle) {
      mixer->setBusDropHandler({});
      continue;
    }
    // The mixer calls this with its own mutex held, while plug and unplug take a mixer's mutex
    // under plugMutex_. Running reconnect here would take the two locks in the opposite order and
    // could deadlock, so it gets a thread.
    mixer->setBusDropHandler([this, locationID] {
      std::lock_guard lock(rebootsMutex_);
      // Started in line with the clock, so virtual time cannot pass the
      // reboot before it has left the bus.
      reboots_.push_back(platform::clock::startThread(
          [this, locationID] { reconnect(locationID, kRebootNanos); }));
    });
  }
}

bool SimulatedComputer::writeBulkModels(const std::vector<std::string>& models,
                                        std::string& error) {
  CFMutableArrayRef list = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
  // The order of the list matters: the driver builds a model's position in it into the unique MIDI
  // IDs.
  for (const std::string& name : models) {
    const DeviceModel* model = findDeviceModel(name);
    if (model == nullptr) {
      CFRelease(list);
      error = "unknown model \"" + name + "\" in the model list";
      return false;
    }
    const UsbDeviceProfile profile = model->usbProfile();
    // Vendor goes in the high half and product in the low half. Vendor 0xFFF0 with product 0x0001
    // gives 0xFFF00001, stored as the signed number -1048575; the driver casts it back to unsigned
    // before comparing.
    const SInt32 entry =
        static_cast<SInt32>((uint32_t{profile.vendorID} << 16) | profile.productID);
    CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &entry);
    CFArrayAppendValue(list, number);
    // The array retains its entries, so the local reference can go.
    CFRelease(number);
  }
  CFStringRef domain = CFStringCreateWithCString(
      kCFAllocatorDefault, UsbMidiDriver::kPreferencesDomain, kCFStringEncodingUTF8);
  CFPreferencesSetValue(CFSTR("BulkModels"), list, domain, kCFPreferencesAnyUser,
                        kCFPreferencesAnyHost);
  // CFPreferencesSetValue returns nothing, so a failed write shows only in this result.
  const bool written =
      CFPreferencesSynchronize(domain, kCFPreferencesAnyUser, kCFPreferencesAnyHost);
  CFRelease(domain);
  CFRelease(list);
  if (!written) error = "the USB driver's preferences cannot be written below the root folder";
  return written;
}

// Takes the model's general profile and overlays what belongs to this one unit. An unknown model
// yields an otherwise default profile; plug refuses such models before it gets here.
UsbDeviceProfile SimulatedComputer::profileOf(const MachineDevice& device) {
  const DeviceModel* model = findDeviceModel(device.model);
  UsbDeviceProfile profile = model != nullptr ? model->usbProfile() : UsbDeviceProfile{};
  profile.locationID = device.locationID;
  profile.serialNumber = device.serialNumber;
  profile.releaseNumber = device.bcdDevice;
  profile.speed = device.speed;
  return profile;
}

bool SimulatedComputer::plug(const MachineDevice& device, std::string& error) {
  std::lock_guard lock(plugMutex_);
  const DeviceModel* model = findDeviceModel(device.model);
  if (model == nullptr) {
    error = "unknown model \"" + device.model + "\"";
    return false;
  }
  // A rebooting device keeps its entry while it is off the bus, so its location still counts as
  // taken.
  if (devices_.count(device.locationID) != 0) {
    char location[16];
    std::snprintf(location, sizeof location, "0x%08x", device.locationID);
    error = std::string("a device is already at location ") + location;
    return false;
  }
  const UsbDeviceProfile profile = profileOf(device);
  Plugged plugged{std::make_shared<SimulatedUsbDevice>(profile), nullptr,
                  model->midiPorts(profile)};
  for (const std::shared_ptr<MidiDeviceSide>& port : plugged.ports) {
    const auto mixer = std::dynamic_pointer_cast<SimulatedMixer>(port);
    if (mixer == nullptr) continue;
    answerAsMixer(plugged.usb->responder());
    // Set before the MIDI driver learns of the ports, so the first message from the host already
    // meets these values. Without them the mixer keeps its own.
    if (device.edition) mixer->setModelId(*device.edition);
    if (device.firmwareVersion) mixer->setFirmwareVersion(*device.firmwareVersion);
  }
  plugged.host = bus_.plug(plugged.usb);
  if (plugged.host == nullptr) {
    error = "the " + device.model + " could not be plugged in";
    return false;
  }
  // A device whose model is not listed for the MIDI driver has no Core MIDI device.
  midiDriver_.deviceArrived(profile, plugged.ports);
  // A reboot that starts at once waits in reconnect for plugMutex_, which is held until the entry
  // below exists.
  handleReboots(plugged, device.locationID, true);
  devices_.emplace(device.locationID, std::move(plugged));
  return true;
}

bool SimulatedComputer::unplug(uint32_t locationID) {
  std::lock_guard lock(plugMutex_);
  const auto found = devices_.find(locationID);
  if (found == devices_.end()) return false;
  // Cleared first, so that no further reboot can begin for a device that is leaving.
  handleReboots(found->second, locationID, false);
  // A rebooting device is off the bus already; it just does not come back.
  if (found->second.host != nullptr) {
    midiDriver_.deviceLeft(locationID);
    bus_.unplug(found->second.host);
  }
  // A reconnect asleep for this location finds the entry gone when it wakes, and gives up.
  devices_.erase(found);
  return true;
}

// Takes the device off the bus for offNanos and brings it back. The mutex is released during the
// sleep, so everything is looked up again afterwards.
bool SimulatedComputer::reconnect(uint32_t locationID, uint64_t offNanos) {
  std::shared_ptr<SimulatedUsbDevice> usb;
  {
    std::lock_guard lock(plugMutex_);
    const auto found = devices_.find(locationID);
    // A null host marks a device already in the middle of a reboot, so a second one is refused.
    if (found == devices_.end() || found->second.host == nullptr) return false;
    usb = found->second.usb;
    midiDriver_.deviceLeft(locationID);
    bus_.unplug(found->second.host);
    found->second.host = nullptr;
  }
  platform::clock::sleepFor(offNanos);
  std::lock_guard lock(plugMutex_);
  const auto found = devices_.find(locationID);
  // Another device may have been plugged at this location during the sleep. The held pointer tells
  // them apart, and holding it keeps its address from being reused.
  if (found == devices_.end() || found->second.usb != usb) return false;
  Plugged& plugged = found->second;
  plugged.host = bus_.plug(plugged.usb);
  if (plugged.host == nullptr) {
    devices_.erase(found);
    return false;
  }
  // The same port objects return, so a mixer keeps its state through the reboot.
  midiDriver_.deviceArrived(plugged.usb->profile(), plugged.ports);
  return true;
}

std::vector<std::shared_ptr<MidiDeviceSide>> SimulatedComputer::midiPorts(
    uint32_t locationID) const {
  std::lock_guard lock(plugMutex_);
  const auto found = devices_.find(locationID);
  return found == devices_.end() ? std::vector<std::shared_ptr<MidiDeviceSide>>{}
                                 : found->second.ports;
}

// Null for an empty location, and also for a device that is off the bus while rebooting.
IOUSBHostDevice* SimulatedComputer::usbHostDevice(uint32_t locationID) const {
  std::lock_guard lock(plugMutex_);
  const auto found = devices_.find(locationID);
  return found == devices_.end() ? nullptr : found->second.host;
}

}  // namespace sim
