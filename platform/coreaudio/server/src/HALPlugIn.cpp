/*
 * Runs one plug-in: load instantiates and initialises its driver, and refreshDevices keeps the
 * published devices in step with the driver's device list. The plug-in calls back through the host
 * table, whose functions recover their HALPlugIn with ownerOf, check the object and either forward
 * a report to the registry or queue work. Device list refreshes and configuration changes run one
 * at a time on queue_. lock_ guards devices_ and closing_ and is released before a device is made,
 * retired or told of a new cycle mode, because the plug-in may report back from those calls and
 * need the same lock.
 */
#include "HALPlugIn.h"

#include <CoreAudio/AudioHardware.h>
#include <PlatformCoreAudio/AudioObjectRegistry.h>

#include <algorithm>

#include "DriverProperty.h"
#include "PlugInCall.h"

namespace platform::coreaudio {

namespace {

// Stands in for the answer when QueryInterface gives none; it is not 0, so load takes it as a
// refusal.
constexpr HRESULT kNoInterface = HRESULT(0x80000004);

}  // namespace

std::unique_ptr<HALPlugIn> HALPlugIn::load(CFURLRef bundle, AudioObjectRegistry& registry) {
  platform::cf::CFOwned<CFPlugInRef> plugIn(CFPlugInCreate(kCFAllocatorDefault, bundle));
  if (!plugIn) return nullptr;
  platform::cf::CFOwned<CFArrayRef> factories(
      CFPlugInFindFactoriesForPlugInTypeInPlugIn(kAudioServerPlugInTypeUUID, plugIn.get()));
  if (!factories || CFArrayGetCount(factories.get()) == 0) return nullptr;
  auto factory = static_cast<CFUUIDRef>(CFArrayGetValueAtIndex(factories.get(), 0));
  auto** unknown = callPlugIn<IUnknownVTbl**>(nullptr, [&] {
    return static_cast<IUnknownVTbl**>(
        CFPlugInInstanceCreate(kCFAllocatorDefault, factory, kAudioServerPlugInTypeUUID));
  });
  if (!unknown) return nullptr;
  void* driver = nullptr;
  const HRESULT answer = callPlugIn<HRESULT>(kNoInterface, [&] {
    return (*unknown)->QueryInterface(
        unknown, CFUUIDGetUUIDBytes(kAudioServerPlugInDriverInterfaceUUID), &driver);
  });
  // The factory's reference is given back whether or not the query succeeded. On success the
  // driver interface holds a reference of its own, which the destructor releases.
  callPlugIn<ULONG>(0, [&] { return (*unknown)->Release(unknown); });
  if (answer != 0 || !driver) return nullptr;
  std::unique_ptr<HALPlugIn> loaded(
      new HALPlugIn(std::move(plugIn), static_cast<AudioServerPlugInDriverRef>(driver), registry));
  // The plug-in gets a pointer into this very object, so a HALPlugIn must stay at one address for
  // as long as the driver lives. If initialising fails, destroying loaded also releases the
  // driver.
  if (callPlugIn([&] {
        return (*loaded->driver_)->Initialize(loaded->driver_, &loaded->host_.table);
      }) != kAudioHardwareNoError) {
    return nullptr;
  }
  // Run on the queue because only the queue may add devices, and waited for so that the devices
  // are published when load returns. A refresh the plug-in asked for during Initialize is queued
  // ahead and runs first.
  dispatch_sync_f(loaded->queue_, loaded.get(),
                  [](void* raw) { static_cast<HALPlugIn*>(raw)->refreshDevices(); });
  return loaded;
}

// changes_ is built from queue_, so queue_ has to be declared before it in the class.
HALPlugIn::HALPlugIn(platform::cf::CFOwned<CFPlugInRef> plugIn, AudioServerPlugInDriverRef driver,
                     AudioObjectRegistry& registry)
    : plugIn_(std::move(plugIn)),
      driver_(driver),
      registry_(registry),
      host_{{propertiesChanged, copyFromStorage, writeToStorage, deleteFromStorage, requestChange},
            this},
      queue_(dispatch_queue_create("audio server plug-in", DISPATCH_QUEUE_SERIAL)),
      changes_(std::make_shared<ConfigurationChanges>(queue_)) {}

HALPlugIn::~HALPlugIn() {
  drain();
  std::vector<std::shared_ptr<PlugInDevice>> devices;
  {
    // From here the plug-in's reports and requests are refused: stopping
    // its devices must not publish them again.
    std::lock_guard lock(lock_);
    closing_ = true;
    devices.swap(devices_);
  }
  // The devices were swapped out so that they can be retired without lock_: a report the plug-in
  // makes while they stop takes that lock, finds no owner and is refused.
  for (const auto& device : devices) retire(*device);
  devices.clear();
  dispatch_release(queue_);
  // Last, since retiring the devices still needs the driver. The bundle reference in plugIn_ goes
  // only after this body, so the driver's code is still there for the call.
  callPlugIn<ULONG>(0, [&] { return (*driver_)->Release(driver_); });
}

// The plug-in only knows the address of the table. The cast back to Host relies on the table being
// Host's first member, and host must not be null.
HALPlugIn& HALPlugIn::ownerOf(AudioServerPlugInHostRef host) {
  return *reinterpret_cast<const Host*>(host)->owner;
}

void HALPlugIn::drain() {
  // The queue is serial, so an empty function runs only after everything queued before it. Calling
  // this from the queue itself would deadlock.
  dispatch_sync_f(queue_, nullptr, [](void*) {});
}

std::shared_ptr<PlugInDevice> HALPlugIn::device(AudioObjectID published) const {
  std::lock_guard lock(lock_);
  for (const auto& device : devices_) {
    if (device->publishedId() == published) return device;
  }
  return nullptr;
}

// Takes the plug-in's own id of a device, or of a stream or control inside one, where device()
// takes the published id.
std::shared_ptr<PlugInDevice> HALPlugIn::owner(AudioObjectID driverObject) const {
  std::lock_guard lock(lock_);
  for (const auto& device : devices_) {
    if (device->owns(driverObject)) return device;
  }
  return nullptr;
}

void HALPlugIn::setManualCycles(bool manual) {
  // Set before the list is copied, because refreshDevices hands manual_ to the devices it makes
  // later.
  manual_ = manual;
  std::vector<std::shared_ptr<PlugInDevice>> devices;
  {
    std::lock_guard lock(lock_);
    devices = devices_;
  }
  // Not under lock_: a device calls into the plug-in under its own lock,
  // and the plug-in's reports from there take lock_.
  for (const auto& device : devices) device->manualCyclesChanged();
}

OSStatus HALPlugIn::propertiesChanged(AudioServerPlugInHostRef host, AudioObjectID object,
                                      UInt32 count, const AudioObjectPropertyAddress* addresses) {
  // No addresses at all is allowed when count is 0; such a report of the plug-in object queues
  // nothing.
  if (!host || (count > 0 && !addresses)) return kAudioHardwareIllegalOperationError;
  HALPlugIn& self = ownerOf(host);
  if (object == kAudioObjectPlugInObject) {
    const bool devices = std::any_of(addresses, addresses + count, [](const auto& address) {
      return address.mSelector == kAudioPlugInPropertyDeviceList;
    });
    std::lock_guard lock(self.lock_);
    if (self.closing_) return kAudioHardwareBadObjectError;
    if (devices) {
      // Queued and never waited for: the report may come from inside a driver call that is itself
      // running on this queue. Reports of other plug-in properties are accepted without any work.
      dispatch_async_f(self.queue_, &self,
                       [](void* raw) { static_cast<HALPlugIn*>(raw)->refreshDevices(); });
    }
    return kAudioHardwareNoError;
  }
  // A stream's or control's report is the device's to clients.
  std::shared_ptr<PlugInDevice> device = self.owner(object);
  if (!device) return kAudioHardwareBadObjectError;
  self.registry_.propertiesChanged(device->publishedId(), std::span(addresses, count));
  return kAudioHardwareNoError;
}

// The server keeps no storage for its plug-ins.
OSStatus HALPlugIn::copyFromStorage(AudioServerPlugInHostRef, CFStringRef, CFPropertyListRef* out) {
  if (out) *out = nullptr;
  return kAudioHardwareUnsupportedOperationError;
}

OSStatus HALPlugIn::writeToStorage(AudioServerPlugInHostRef, CFStringRef, CFPropertyListRef) {
  return kAudioHardwareUnsupportedOperationError;
}

OSStatus HALPlugIn::deleteFromStorage(AudioServerPlugInHostRef, CFStringRef) {
  return kAudioHardwareUnsupportedOperationError;
}

OSStatus HALPlugIn::requestChange(AudioServerPlugInHostRef host, AudioObjectID device,
                                  UInt64 action, void* info) {
  if (!host) return kAudioHardwareIllegalOperationError;
  HALPlugIn& self = ownerOf(host);
  // Only a device changes its configuration, not its streams or controls.
  const std::shared_ptr<PlugInDevice> found = self.owner(device);
  // owner() takes and releases lock_ itself, so it has to come before the lock below, which is not
  // recursive.
  if (!found || found->driverId() != device) return kAudioHardwareBadObjectError;
  std::lock_guard lock(self.lock_);
  if (self.closing_) return kAudioHardwareBadObjectError;
  // Numbered and queued under one hold of lock_, so changes run in the order of their numbers and
  // the last failure kept is also the highest numbered. The queued function takes ownership of the
  // Change and frees it.
  auto* change = new Change{&self, device, action, info, self.changes_->requested(device)};
  dispatch_async_f(self.queue_, change, [](void* raw) {
    std::unique_ptr<Change> request(static_cast<Change*>(raw));
    request->owner->performChange(*request);
  });
  return kAudioHardwareNoError;
}

void HALPlugIn::performChange(const Change& change) {
  std::shared_ptr<PlugInDevice> device = owner(change.device);
  if (!device) {
    // Gone meanwhile: the plug-in learns that its change will not be made.
    callPlugIn([&] {
      return (*driver_)->AbortDeviceConfigurationChange(driver_, change.device, change.action,
                                                        change.info);
    });
    changes_->performed(change.device, change.number, kAudioHardwareBadObjectError);
    return;
  }
  // The driver changes its configuration with IO suspended, and IO resumes only once the device's
  // objects have been read again. They are reread even after a failed change.
  device->suspendIO();
  const OSStatus status = callPlugIn([&] {
    return (*driver_)->PerformDeviceConfigurationChange(driver_, change.device, change.action,
                                                        change.info);
  });
  changes_->performed(change.device, change.number, status);
  device->readObjects();
  device->resumeIO();
  const AudioObjectPropertyAddress changed{kAudioDevicePropertyDeviceHasChanged,
                                           kAudioObjectPropertyScopeGlobal,
                                           kAudioObjectPropertyElementMain};
  // Reported after the reread and the resume, so that a listener asking at once meets the device's
  // new state.
  registry_.propertiesChanged(device->publishedId(), std::span(&changed, 1));
}

// The caller has already taken the device out of devices_ and must not hold lock_. The device
// leaves the id table and the registry before it is shut down, so clients can no longer look it up
// while it stops.
void HALPlugIn::retire(PlugInDevice& device) {
  published_->remove(device.driverId());
  registry_.unpublish(device.publishedId());
  // Here, while the plug-in is loaded, and never on the device's own IO
  // thread, which a client call from an IO proc could otherwise leave
  // holding the last reference.
  device.shutDown();
}

// Runs on queue_ and compares the driver's list with devices_. With devices 2 and 5 known and 5,
// 9, 9 listed, 2 is retired, 5 is left as it is and 9 is added once.
void HALPlugIn::refreshDevices() {
  const auto listed =
      readDriverIds(driver_, kAudioObjectPlugInObject, kAudioPlugInPropertyDeviceList,
                    kAudioObjectPropertyScopeGlobal);
  // A list that cannot be read says nothing about the devices: keep them.
  if (!listed) return;
  // Clients hear of one refresh as one change of the device list.
  AudioObjectRegistry::DeviceListChange change(registry_);
  std::vector<std::shared_ptr<PlugInDevice>> gone;
  std::vector<AudioObjectID> fresh;
  {
    std::lock_guard lock(lock_);
    if (closing_) return;
    for (auto it = devices_.begin(); it != devices_.end();) {
      if (std::find(listed->begin(), listed->end(), (*it)->driverId()) == listed->end()) {
        gone.push_back(*it);
        it = devices_.erase(it);
      } else {
        ++it;
      }
    }
    for (AudioObjectID id : *listed) {
      const bool known = std::any_of(devices_.begin(), devices_.end(),
                                     [&](const auto& device) { return device->driverId() == id; });
      if (!known && std::find(fresh.begin(), fresh.end(), id) == fresh.end()) fresh.push_back(id);
    }
  }
  for (const auto& device : gone) retire(*device);
  // Made outside lock_: a new device reads its objects from the plug-in,
  // which may report back into the server meanwhile. Only this queue adds
  // devices, so none of these is added twice.
  for (AudioObjectID id : fresh) {
    auto device =
        std::make_shared<PlugInDevice>(driver_, id, registry_, manual_, published_, changes_);
    {
      std::lock_guard lock(lock_);
      // Added before it is published, so that a change request the plug-in makes as soon as a
      // client reaches the device finds its owner.
      devices_.push_back(device);
    }
    device->setPublishedId(registry_.publishDevice(device));
    // Only now is there a published id to record against the plug-in's own; retire removes the
    // pair again.
    published_->set(id, device->publishedId());
  }
}

}  // namespace platform::coreaudio
