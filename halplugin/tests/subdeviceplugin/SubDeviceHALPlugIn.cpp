// A test bundle of the plug-in that publishes the sub-devices of the first
// kernel device instead of plain devices: system pairs 0 and 1 and the
// multichannel part behind them, as a streaming-and-voice interface is
// split. Everything else is the plug-in's own entry and objects; only its
// start and its device list are replaced, so that an application can reach
// a sub-device through the audio server before the plug-in object makes
// sub-devices itself.

#include <CAException.h>
#include <CoreAudio/AudioServerPlugIn.h>
#include <IOKit/IOKitLib.h>

#include <algorithm>
#include <vector>

#include "VQUSBAudioDeviceA.h"
#include "VQUSBAudioDeviceS.h"
#include "VQUSBAudioDriverInterface.h"
#include "VQUSBAudioObjectMap.h"
#include "VQUSBAudioPlugIn.h"

namespace {

AudioServerPlugInDriverInterface gPlugIn;    // the entry's own operations
std::vector<VQUSBAudioDevice*> gSubDevices;  // made at Initialize

bool IsDeviceList(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress) {
  return inObjectID == kAudioObjectPlugInObject && inAddress &&
         (inAddress->mSelector == kAudioPlugInPropertyDeviceList ||
          inAddress->mSelector == kAudioObjectPropertyOwnedObjects);
}

void AddSubDevice(VQUSBAudioDevice* inDevice) {
  VQUSBAudioObjectMap::MapObject(inDevice->GetObjectID(), inDevice);
  try {
    inDevice->Activate();
    gSubDevices.push_back(inDevice);
  } catch (const CAException&) {
    VQUSBAudioObjectMap::UnmapObject(inDevice->GetObjectID(), inDevice);
  }
}

OSStatus Initialize(AudioServerPlugInDriverRef, AudioServerPlugInHostRef inHost) {
  VQUSBAudioPlugIn::GetInstance();
  VQUSBAudioPlugIn::sHost = inHost;
  // A host that initialises the bundle again (a later test of the process)
  // gets the sub-devices of the kernel device present now.
  for (VQUSBAudioDevice* device : gSubDevices) {
    device->Deactivate();
    VQUSBAudioObjectMap::UnmapObject(device->GetObjectID(), device);
  }
  gSubDevices.clear();
  io_iterator_t services = 0;
  if (IOServiceGetMatchingServices(kIOMasterPortDefault, IOServiceMatching("VelmorUSBAudioDevice3"),
                                   &services) != kIOReturnSuccess) {
    return kAudioHardwareNoError;
  }
  const io_service_t service = IOIteratorNext(services);
  IOObjectRelease(services);
  if (!service) return kAudioHardwareNoError;
  // Each sub-device takes over one reference of its own.
  for (UInt32 pair : {0u, 1u}) {
    IOObjectRetain(service);
    AddSubDevice(new VQUSBAudioDeviceS(VQUSBAudioObjectMap::GetNextObjectID(), service, pair));
  }
  AddSubDevice(new VQUSBAudioDeviceA(VQUSBAudioObjectMap::GetNextObjectID(), service, 2));
  return kAudioHardwareNoError;
}

Boolean HasProperty(AudioServerPlugInDriverRef inDriver, AudioObjectID inObjectID,
                    pid_t inClientPID, const AudioObjectPropertyAddress* inAddress) {
  return IsDeviceList(inObjectID, inAddress) ||
         gPlugIn.HasProperty(inDriver, inObjectID, inClientPID, inAddress);
}

OSStatus GetPropertyDataSize(AudioServerPlugInDriverRef inDriver, AudioObjectID inObjectID,
                             pid_t inClientPID, const AudioObjectPropertyAddress* inAddress,
                             UInt32 inQualifierDataSize, const void* inQualifierData,
                             UInt32* outDataSize) {
  if (!IsDeviceList(inObjectID, inAddress)) {
    return gPlugIn.GetPropertyDataSize(inDriver, inObjectID, inClientPID, inAddress,
                                       inQualifierDataSize, inQualifierData, outDataSize);
  }
  if (!outDataSize) return kAudioHardwareIllegalOperationError;
  *outDataSize = UInt32(gSubDevices.size() * sizeof(AudioObjectID));
  return kAudioHardwareNoError;
}

OSStatus GetPropertyData(AudioServerPlugInDriverRef inDriver, AudioObjectID inObjectID,
                         pid_t inClientPID, const AudioObjectPropertyAddress* inAddress,
                         UInt32 inQualifierDataSize, const void* inQualifierData, UInt32 inDataSize,
                         UInt32* outDataSize, void* outData) {
  if (!IsDeviceList(inObjectID, inAddress)) {
    return gPlugIn.GetPropertyData(inDriver, inObjectID, inClientPID, inAddress,
                                   inQualifierDataSize, inQualifierData, inDataSize, outDataSize,
                                   outData);
  }
  if (!outDataSize || !outData) return kAudioHardwareIllegalOperationError;
  const size_t count = std::min<size_t>(inDataSize / sizeof(AudioObjectID), gSubDevices.size());
  auto* ids = static_cast<AudioObjectID*>(outData);
  for (size_t i = 0; i < count; ++i) ids[i] = gSubDevices[i]->GetObjectID();
  *outDataSize = UInt32(count * sizeof(AudioObjectID));
  return kAudioHardwareNoError;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* SubDeviceHALPlugIn_Create(
    CFAllocatorRef inAllocator, CFUUIDRef inRequestedTypeUUID) {
  auto driver =
      static_cast<AudioServerPlugInDriverRef>(VQUSBAudio_Create(inAllocator, inRequestedTypeUUID));
  if (!driver) return nullptr;
  AudioServerPlugInDriverInterface& table = **driver;
  if (table.Initialize != Initialize) {
    gPlugIn = table;
    table.Initialize = Initialize;
    table.HasProperty = HasProperty;
    table.GetPropertyDataSize = GetPropertyDataSize;
    table.GetPropertyData = GetPropertyData;
  }
  return driver;
}
