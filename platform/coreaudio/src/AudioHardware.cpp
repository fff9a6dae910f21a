// The HAL client calls, over the process's registry of published objects.

#include <CoreAudio/AudioHardware.h>
#include <PlatformCoreAudio/AudioObjectRegistry.h>

using platform::coreaudio::AudioObjectRegistry;

Boolean AudioObjectHasProperty(AudioObjectID inObjectID,
                               const AudioObjectPropertyAddress* inAddress) {
  return inAddress != nullptr && AudioObjectRegistry::shared().hasProperty(inObjectID, *inAddress);
}

OSStatus AudioObjectGetPropertyDataSize(AudioObjectID inObjectID,
                                        const AudioObjectPropertyAddress* inAddress,
                                        UInt32 inQualifierDataSize, const void* inQualifierData,
                                        UInt32* outDataSize) {
  if (inAddress == nullptr || outDataSize == nullptr) return kAudioHardwareIllegalOperationError;
  return AudioObjectRegistry::shared().getPropertyDataSize(
      inObjectID, *inAddress, inQualifierDataSize, inQualifierData, *outDataSize);
}

OSStatus AudioObjectGetPropertyData(AudioObjectID inObjectID,
                                    const AudioObjectPropertyAddress* inAddress,
                                    UInt32 inQualifierDataSize, const void* inQualifierData,
                                    UInt32* ioDataSize, void* outData) {
  if (inAddress == nullptr || ioDataSize == nullptr || outData == nullptr) {
    return kAudioHardwareIllegalOperationError;
  }
  return AudioObjectRegistry::shared().getPropertyData(inObjectID, *inAddress, inQualifierDataSize,
                                                       inQualifierData, *ioDataSize, outData);
}

OSStatus AudioObjectAddPropertyListener(AudioObjectID inObjectID,
                                        const AudioObjectPropertyAddress* inAddress,
                                        AudioObjectPropertyListenerProc inListener,
                                        void* inClientData) {
  if (inAddress == nullptr || inListener == nullptr) return kAudioHardwareIllegalOperationError;
  return AudioObjectRegistry::shared().addListener(inObjectID, *inAddress, inListener,
                                                   inClientData);
}

OSStatus AudioObjectRemovePropertyListener(AudioObjectID inObjectID,
                                           const AudioObjectPropertyAddress* inAddress,
                                           AudioObjectPropertyListenerProc inListener,
                                           void* inClientData) {
  if (inAddress == nullptr || inListener == nullptr) return kAudioHardwareIllegalOperationError;
  return AudioObjectRegistry::shared().removeListener(inObjectID, *inAddress, inListener,
                                                      inClientData);
}
