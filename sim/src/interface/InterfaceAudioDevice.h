#pragma once
// The audio device of a simulated interface as the audio server presents it:
// a table of properties, where writing the input format takes from it only
// its non-mixable flag, as the server does, and tells the listeners that the
// device changed.

#include <CoreAudio/AudioHardware.h>
#include <PlatformCoreAudio/AudioObjectProvider.h>
#include <PlatformCoreAudio/PublishedAudioObject.h>
#include <sys/types.h>

#include <string>

namespace sim {

class InterfaceAudioDevice final : public platform::coreaudio::AudioObjectProvider {
 public:
  InterfaceAudioDevice(const std::string& uid, const std::string& name);

  // The id it is published under; its listeners hear of changes from then on.
  void setObjectID(AudioObjectID id) { id_ = id; }
  AudioObjectID id() const { return id_; }
  void setRunning(bool running);
  void setMixable(bool mixable);
  bool isMixable() const;
  // The process that has the device to itself; −1 for none.
  void setHogModeOwner(pid_t owner);

  bool hasProperty(const AudioObjectPropertyAddress& address) const override;
  OSStatus isPropertySettable(const AudioObjectPropertyAddress& address,
                              Boolean& settable) const override;
  OSStatus getPropertyDataSize(const AudioObjectPropertyAddress& address, UInt32 qualifierSize,
                               const void* qualifier, UInt32& dataSize) const override;
  OSStatus getPropertyData(const AudioObjectPropertyAddress& address, UInt32 qualifierSize,
                           const void* qualifier, UInt32& ioDataSize, void* data) const override;
  OSStatus setPropertyData(const AudioObjectPropertyAddress& address, UInt32 qualifierSize,
                           const void* qualifier, UInt32 dataSize, const void* data) override;
  OSStatus createIOProcID(AudioObjectID device, AudioDeviceIOProc proc, void* clientData,
                          AudioDeviceIOProcID& procId) override;
  OSStatus destroyIOProcID(AudioDeviceIOProcID procId) override;
  OSStatus start(AudioDeviceIOProcID procId) override;
  OSStatus stop(AudioDeviceIOProcID procId) override;

 private:
  void writeInputFormat(bool mixable);
  void changed(AudioObjectPropertySelector selector);

  platform::coreaudio::PublishedAudioObject table_;
  AudioObjectID id_ = kAudioObjectUnknown;
};

}  // namespace sim
