#include "HALPlugIn.h"

#include <CoreAudio/AudioHardware.h>
#include <PlatformCoreAudio/AudioObjectRegistry.h>

#include <algorithm>

#include "DriverProperty.h"
#include "PlugInCall.h"

namespace platform::coreaudio {

namespace {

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
  callPlugIn<ULONG>(0, [&] { return (*unknown)->Release(unknown); });
  if (answer != 0 || !driver) return nullptr;
  std::unique_ptr<HALPlugIn> loaded(
      new HALPlugIn(std::move(plugIn), static_cast<AudioServerPlugInDriverRef>(driver), registry));
  if (callPlugIn([&] {
        return (*loaded->m_driver)->Initialize(loaded->m_driver, &loaded->m_host.table);
      }) != kAudioHardwareNoError) {
    return nullptr;
  }
  dispatch_sync_f(loaded->m_queue, loaded.get(),
                  [](void* raw) { static_cast<HALPlugIn*>(raw)->refreshDevices(); });
  return loaded;
}

HALPlugIn::HALPlugIn(platform::cf::CFOwned<CFPlugInRef> plugIn, AudioServerPlugInDriverRef driver,
                     AudioObjectRegistry& registry)
    : m_plugIn(std::move(plugIn)),
      m_driver(driver),
      m_registry(registry),
      m_host{{propertiesChanged, copyFromStorage, writeToStorage, deleteFromStorage, requestChange},
             this},
      m_queue(dispatch_queue_create("audio server plug-in", DISPATCH_QUEUE_SERIAL)),
      m_changes(std::make_shared<ConfigurationChanges>(m_queue)) {}

HALPlugIn::~HALPlugIn() {
  drain();
  std::vector<std::shared_ptr<PlugInDevice>> devices;
  {
    // From here the plug-in's reports and requests are refused: stopping
    // its devices must not publish them again.
    std::lock_guard lock(m_lock);
    m_closing = true;
    devices.swap(m_devices);
  }
  for (const auto& device : devices) retire(*device);
  devices.clear();
  dispatch_release(m_queue);
  callPlugIn<ULONG>(0, [&] { return (*m_driver)->Release(m_driver); });
}

HALPlugIn& HALPlugIn::ownerOf(AudioServerPlugInHostRef host) {
  return *reinterpret_cast<const Host*>(host)->owner;
}

void HALPlugIn::drain() {
  dispatch_sync_f(m_queue, nullptr, [](void*) {});
}

std::shared_ptr<PlugInDevice> HALPlugIn::device(AudioObjectID published) const {
  std::lock_guard lock(m_lock);
  for (const auto& device : m_devices) {
    if (device->publishedId() == published) return device;
  }
  return nullptr;
}

std::shared_ptr<PlugInDevice> HALPlugIn::owner(AudioObjectID driverObject) const {
  std::lock_guard lock(m_lock);
  for (const auto& device : m_devices) {
    if (device->owns(driverObject)) return device;
  }
  return nullptr;
}

void HALPlugIn::setManualCycles(bool manual) {
  m_manual = manual;
  std::vector<std::shared_ptr<PlugInDevice>> devices;
  {
    std::lock_guard lock(m_lock);
    devices = m_devices;
  }
  // Not under m_lock: a device calls into the plug-in under its own lock,
  // and the plug-in's reports from there take m_lock.
  for (const auto& device : devices) device->manualCyclesChanged();
}

OSStatus HALPlugIn::propertiesChanged(AudioServerPlugInHostRef host, AudioObjectID object,
                                      UInt32 count, const AudioObjectPropertyAddress* addresses) {
  if (!host || (count > 0 && !addresses)) return kAudioHardwareIllegalOperationError;
  HALPlugIn& self = ownerOf(host);
  if (object == kAudioObjectPlugInObject) {
    const bool devices = std::any_of(addresses, addresses + count, [](const auto& address) {
      return address.mSelector == kAudioPlugInPropertyDeviceList;
    });
    std::lock_guard lock(self.m_lock);
    if (self.m_closing) return kAudioHardwareBadObjectError;
    if (devices) {
      dispatch_async_f(self.m_queue, &self,
                       [](void* raw) { static_cast<HALPlugIn*>(raw)->refreshDevices(); });
    }
    return kAudioHardwareNoError;
  }
  // A stream's or control's report is the device's to clients.
  std::shared_ptr<PlugInDevice> device = self.owner(object);
  if (!device) return kAudioHardwareBadObjectError;
  self.m_registry.propertiesChanged(device->publishedId(), std::span(addresses, count));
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
  if (!found || found->driverId() != device) return kAudioHardwareBadObjectError;
  std::lock_guard lock(self.m_lock);
  if (self.m_closing) return kAudioHardwareBadObjectError;
  auto* change = new Change{&self, device, action, info, self.m_changes->requested(device)};
  dispatch_async_f(self.m_queue, change, [](void* raw) {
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
      return (*m_driver)->AbortDeviceConfigurationChange(m_driver, change.device, change.action,
                                                         change.info);
    });
    m_changes->performed(change.device, change.number, kAudioHardwareBadObjectError);
    return;
  }
  device->suspendIO();
  const OSStatus status = callPlugIn([&] {
    return (*m_driver)->PerformDeviceConfigurationChange(m_driver, change.device, change.action,
                                                         change.info);
  });
  m_changes->performed(change.device, change.number, status);
  device->readObjects();
  device->resumeIO();
  const AudioObjectPropertyAddress changed{kAudioDevicePropertyDeviceHasChanged,
                                           kAudioObjectPropertyScopeGlobal,
                                           kAudioObjectPropertyElementMain};
  m_registry.propertiesChanged(device->publishedId(), std::span(&changed, 1));
}

void HALPlugIn::retire(PlugInDevice& device) {
  m_published->remove(device.driverId());
  m_registry.unpublish(device.publishedId());
  // Here, while the plug-in is loaded, and never on the device's own IO
  // thread, which a client call from an IO proc could otherwise leave
  // holding the last reference.
  device.shutDown();
}

void HALPlugIn::refreshDevices() {
  const auto listed =
      readDriverIds(m_driver, kAudioObjectPlugInObject, kAudioPlugInPropertyDeviceList,
                    kAudioObjectPropertyScopeGlobal);
  // A list that cannot be read says nothing about the devices: keep them.
  if (!listed) return;
  // Clients hear of one refresh as one change of the device list.
  AudioObjectRegistry::DeviceListChange change(m_registry);
  std::vector<std::shared_ptr<PlugInDevice>> gone;
  std::vector<AudioObjectID> fresh;
  {
    std::lock_guard lock(m_lock);
    if (m_closing) return;
    for (auto it = m_devices.begin(); it != m_devices.end();) {
      if (std::find(listed->begin(), listed->end(), (*it)->driverId()) == listed->end()) {
        gone.push_back(*it);
        it = m_devices.erase(it);
      } else {
        ++it;
      }
    }
    for (AudioObjectID id : *listed) {
      const bool known = std::any_of(m_devices.begin(), m_devices.end(),
                                     [&](const auto& device) { return device->driverId() == id; });
      if (!known && std::find(fresh.begin(), fresh.end(), id) == fresh.end()) fresh.push_back(id);
    }
  }
  for (const auto& device : gone) retire(*device);
  // Made outside m_lock: a new device reads its objects from the plug-in,
  // which may report back into the server meanwhile. Only this queue adds
  // devices, so none of these is added twice.
  for (AudioObjectID id : fresh) {
    auto device =
        std::make_shared<PlugInDevice>(m_driver, id, m_registry, m_manual, m_published, m_changes);
    {
      std::lock_guard lock(m_lock);
      m_devices.push_back(device);
    }
    device->setPublishedId(m_registry.publishDevice(device));
    m_published->set(id, device->publishedId());
  }
}

}  // namespace platform::coreaudio
