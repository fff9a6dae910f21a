#pragma once
// What answers the HAL client calls for one published object. The audio
// server answers for the devices of its plug-ins; tests publish
// PublishedAudioObject tables. Called on any client thread, never under the
// registry's lock, so an answer may itself call into the registry. The
// registry checks the object and the pointers; a provider checks the rest.

#include <CoreAudio/AudioHardware.h>

namespace platform::coreaudio {

class AudioObjectProvider {
 public:
  virtual ~AudioObjectProvider() = default;

  virtual bool hasProperty(const AudioObjectPropertyAddress& address) const = 0;
  virtual OSStatus isPropertySettable(const AudioObjectPropertyAddress& address,
                                      Boolean& settable) const = 0;
  virtual OSStatus getPropertyDataSize(const AudioObjectPropertyAddress& address,
                                       UInt32 qualifierSize, const void* qualifier,
                                       UInt32& dataSize) const = 0;
  // ioDataSize brings the room in data and takes back the bytes written.
  virtual OSStatus getPropertyData(const AudioObjectPropertyAddress& address, UInt32 qualifierSize,
                                   const void* qualifier, UInt32& ioDataSize, void* data) const = 0;
  virtual OSStatus setPropertyData(const AudioObjectPropertyAddress& address, UInt32 qualifierSize,
                                   const void* qualifier, UInt32 dataSize, const void* data) = 0;

  // Device IO. device is the id the object is published under, handed to
  // the proc; a null proc id in start and stop means the device alone.
  virtual OSStatus createIOProcID(AudioObjectID device, AudioDeviceIOProc proc, void* clientData,
                                  AudioDeviceIOProcID& procId) = 0;
  virtual OSStatus destroyIOProcID(AudioDeviceIOProcID procId) = 0;
  virtual OSStatus start(AudioDeviceIOProcID procId) = 0;
  virtual OSStatus stop(AudioDeviceIOProcID procId) = 0;
};

}  // namespace platform::coreaudio
