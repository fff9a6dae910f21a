#include "VQUSBAudioPlugIn.h"

#include <CAException.h>
#include <IOKit/IOKitLib.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "VQUSBAudioDevice.h"
#include "VQUSBAudioObjectMap.h"

AudioServerPlugInHostRef VQUSBAudioPlugIn::sHost = nullptr;

VQUSBAudioPlugIn::VQUSBAudioPlugIn()
    : VQUSBAudioObject(kAudioObjectPlugInObject, kAudioPlugInClassID, kAudioObjectClassID,
                       kAudioObjectUnknown) {}

VQUSBAudioPlugIn& VQUSBAudioPlugIn::GetInstance() {
  static std::once_flag once;
  static VQUSBAudioPlugIn* instance = nullptr;
  std::call_once(once, [] {
    instance = new VQUSBAudioPlugIn();
    VQUSBAudioObjectMap::MapObject(kAudioObjectPlugInObject, instance);
    instance->Activate();
  });
  return *instance;
}

void VQUSBAudioPlugIn::AddPresentDevices() {
  CAMutex::Locker lock(mMutex);
  std::vector<io_service_t> present;
  io_iterator_t services = 0;
  if (IOServiceGetMatchingServices(kIOMasterPortDefault, IOServiceMatching("VelmorUSBAudioDevice3"),
                                   &services) == kIOReturnSuccess) {
    while (io_service_t service = IOIteratorNext(services)) present.push_back(service);
    IOObjectRelease(services);
  }
  // A host that initialises the plug-in again finds the devices of kernel
  // devices that have gone since: they go too.
  std::erase_if(mDevices, [&](VQUSBAudioDevice* device) {
    const bool stays = std::any_of(present.begin(), present.end(), [&](io_service_t service) {
      return IOObjectIsEqualTo(service, device->GetIOKitObject());
    });
    if (!stays) {
      device->Deactivate();
      VQUSBAudioObjectMap::UnmapObject(device->GetObjectID(), device);
    }
    return !stays;
  });
  for (io_service_t service : present) {
    const bool known = std::any_of(mDevices.begin(), mDevices.end(), [&](VQUSBAudioDevice* device) {
      return IOObjectIsEqualTo(service, device->GetIOKitObject());
    });
    if (known) {
      IOObjectRelease(service);
      continue;
    }
    const AudioObjectID id = VQUSBAudioObjectMap::GetNextObjectID();
    auto* device = new VQUSBAudioDevice(id, service);
    VQUSBAudioObjectMap::MapObject(id, device);
    try {
      device->Activate();
      mDevices.push_back(device);
    } catch (const CAException&) {
      // Undone by the device itself; the map lets it go.
      VQUSBAudioObjectMap::UnmapObject(id, device);
    }
  }
}

bool VQUSBAudioPlugIn::IsDeviceList(const AudioObjectPropertyAddress& inAddress) const {
  return inAddress.mSelector == kAudioPlugInPropertyDeviceList ||
         inAddress.mSelector == kAudioObjectPropertyOwnedObjects;
}

bool VQUSBAudioPlugIn::HasProperty(AudioObjectID inObjectID, pid_t inClientPID,
                                   const AudioObjectPropertyAddress& inAddress) const {
  return IsDeviceList(inAddress) ||
         VQUSBAudioObject::HasProperty(inObjectID, inClientPID, inAddress);
}

UInt32 VQUSBAudioPlugIn::GetPropertyDataSize(AudioObjectID inObjectID, pid_t inClientPID,
                                             const AudioObjectPropertyAddress& inAddress,
                                             UInt32 inQualifierDataSize,
                                             const void* inQualifierData) const {
  if (!IsDeviceList(inAddress)) {
    return VQUSBAudioObject::GetPropertyDataSize(inObjectID, inClientPID, inAddress,
                                                 inQualifierDataSize, inQualifierData);
  }
  CAMutex::Locker lock(mMutex);
  return UInt32(mDevices.size() * sizeof(AudioObjectID));
}

void VQUSBAudioPlugIn::GetPropertyData(AudioObjectID inObjectID, pid_t inClientPID,
                                       const AudioObjectPropertyAddress& inAddress,
                                       UInt32 inQualifierDataSize, const void* inQualifierData,
                                       UInt32 inDataSize, UInt32& outDataSize,
                                       void* outData) const {
  if (!IsDeviceList(inAddress)) {
    VQUSBAudioObject::GetPropertyData(inObjectID, inClientPID, inAddress, inQualifierDataSize,
                                      inQualifierData, inDataSize, outDataSize, outData);
    return;
  }
  CAMutex::Locker lock(mMutex);
  const size_t count = std::min<size_t>(inDataSize / sizeof(AudioObjectID), mDevices.size());
  auto* ids = static_cast<AudioObjectID*>(outData);
  for (size_t i = 0; i < count; ++i) ids[i] = mDevices[i]->GetObjectID();
  outDataSize = UInt32(count * sizeof(AudioObjectID));
}
