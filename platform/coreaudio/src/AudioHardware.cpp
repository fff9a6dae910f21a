// The HAL client calls, over the process's registry of published objects.

#include <CoreAudio/AudioHardware.h>
#include <PlatformCoreAudio/AudioObjectRegistry.h>

using platform::coreaudio::AudioObjectRegistry;

Boolean AudioObjectHasProperty(AudioObjectID inObjectID,
                               const AudioObjectPropertyAddress* inAddress) {
  // A null address answers false, as this call has no status to carry an error; an unknown object
  // gives the same false.
  return inAddress != nullptr && AudioObjectRegistry::shared().hasProperty(inObjectID, *inAddress);
}

OSStatus AudioObjectIsPropertySettable(AudioObjectID inObjectID,
                                       const AudioObjectPropertyAddress* inAddress,
                                       Boolean* outIsSettable) {
  // The registry takes references, so null pointers are turned away before they are dereferenced,
  // here and in the calls below. An unknown object id is left to the registry, which answers
  // kAudioHardwareBadObjectError.
  if (inAddress == nullptr || outIsSettable == nullptr) return kAudioHardwareIllegalOperationError;
  return AudioObjectRegistry::shared().isPropertySettable(inObjectID, *inAddress, *outIsSettable);
}

OSStatus AudioObjectGetPropertyDataSize(AudioObjectID inObjectID,
                                        const AudioObjectPropertyAddress* inAddress,
                                        UInt32 inQualifierDataSize, const void* inQualifierData,
                                        UInt32* outDataSize) {
  // A null qualifier is let through, since many properties take none; the object that answers must
  // check it where it needs one, as the system object does for its UID lookup.
  if (inAddress == nullptr || outDataSize == nullptr) return kAudioHardwareIllegalOperationError;
  return AudioObjectRegistry::shared().getPropertyDataSize(
      inObjectID, *inAddress, inQualifierDataSize, inQualifierData, *outDataSize);
}

OSStatus AudioObjectGetPropertyData(AudioObjectID inObjectID,
                                    const AudioObjectPropertyAddress* inAddress,
                                    UInt32 inQualifierDataSize, const void* inQualifierData,
                                    UInt32* ioDataSize, void* outData) {
  // ioDataSize goes in as the room in outData and comes back as the bytes written, so it is needed
  // even when the caller knows the size.
  if (inAddress == nullptr || ioDataSize == nullptr || outData == nullptr) {
    return kAudioHardwareIllegalOperationError;
  }
  return AudioObjectRegistry::shared().getPropertyData(inObjectID, *inAddress, inQualifierDataSize,
                                                       inQualifierData, *ioDataSize, outData);
}

OSStatus AudioObjectSetPropertyData(AudioObjectID inObjectID,
                                    const AudioObjectPropertyAddress* inAddress,
                                    UInt32 inQualifierDataSize, const void* inQualifierData,
                                    UInt32 inDataSize, const void* inData) {
  // The size is passed on as given; the object compares it with what the property needs.
  if (inAddress == nullptr || inData == nullptr) return kAudioHardwareIllegalOperationError;
  return AudioObjectRegistry::shared().setPropertyData(inObjectID, *inAddress, inQualifierDataSize,
                                                       inQualifierData, inDataSize, inData);
}

OSStatus AudioObjectAddPropertyListener(AudioObjectID inObjectID,
                                        const AudioObjectPropertyAddress* inAddress,
                                        AudioObjectPropertyListenerProc inListener,
                                        void* inClientData) {
  // Client data may be null, as it is only stored and handed back to the listener.
  if (inAddress == nullptr || inListener == nullptr) return kAudioHardwareIllegalOperationError;
  return AudioObjectRegistry::shared().addListener(inObjectID, *inAddress, inListener,
                                                   inClientData);
}

OSStatus AudioObjectRemovePropertyListener(AudioObjectID inObjectID,
                                           const AudioObjectPropertyAddress* inAddress,
                                           AudioObjectPropertyListenerProc inListener,
                                           void* inClientData) {
  // May block until a call of this listener in progress on the notification thread has ended, so
  // the caller must not hold a lock that the listener takes. From inside a listener it does not
  // wait.
  if (inAddress == nullptr || inListener == nullptr) return kAudioHardwareIllegalOperationError;
  return AudioObjectRegistry::shared().removeListener(inObjectID, *inAddress, inListener,
                                                      inClientData);
}

OSStatus AudioDeviceCreateIOProcID(AudioObjectID inDevice, AudioDeviceIOProc inProc,
                                   void* inClientData, AudioDeviceIOProcID* outIOProcID) {
  if (inProc == nullptr || outIOProcID == nullptr) return kAudioHardwareIllegalOperationError;
  return AudioObjectRegistry::shared().createIOProcID(inDevice, inProc, inClientData, *outIOProcID);
}

OSStatus AudioDeviceDestroyIOProcID(AudioObjectID inDevice, AudioDeviceIOProcID inIOProcID) {
  // Null is refused here though start and stop pass it on, because it names no proc that could be
  // destroyed.
  if (inIOProcID == nullptr) return kAudioHardwareIllegalOperationError;
  return AudioObjectRegistry::shared().destroyIOProcID(inDevice, inIOProcID);
}

OSStatus AudioDeviceStart(AudioObjectID inDevice, AudioDeviceIOProcID inProcID) {
  // A null proc id goes through: a device can be started without naming a proc, which PlugInDevice
  // records apart from its procs.
  return AudioObjectRegistry::shared().start(inDevice, inProcID);
}

OSStatus AudioDeviceStop(AudioObjectID inDevice, AudioDeviceIOProcID inProcID) {
  // Null is passed on here too, so that a start made with a null id can be matched by a stop.
  return AudioObjectRegistry::shared().stop(inDevice, inProcID);
}
