#pragma once
// A published object whose properties are a table of values: a CF object
// (handed out retained, the caller releases it) or plain bytes. A value
// made settable takes data of its own size (a CF object: one reference,
// which the table retains). Values may change while clients read them; tell
// the registry with propertiesChanged afterwards so listeners hear of it.
// Its IO runs on a SimulatedIOThread.

#include <CoreFoundation/CFBase.h>
#include <PlatformCF/CFOwned.h>
#include <PlatformCoreAudio/AudioObjectProvider.h>
#include <PlatformCoreAudio/SimulatedIOThread.h>

#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <variant>
#include <vector>

namespace platform::coreaudio {

class PublishedAudioObject final : public AudioObjectProvider {
 public:
  // Retains value; a null value is answered as a null reference. Replacing
  // a value keeps whether it is settable; a new value is not.
  void setObject(const AudioObjectPropertyAddress& address, CFTypeRef value);
  void setBytes(const AudioObjectPropertyAddress& address, const void* bytes, UInt32 size);
  // False for a property the table does not hold.
  bool setSettable(const AudioObjectPropertyAddress& address, bool settable);
  void removeProperty(const AudioObjectPropertyAddress& address);
  SimulatedIOThread& io() { return io_; }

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
  using Object = platform::cf::CFOwned<CFTypeRef>;
  using Value = std::variant<Object, std::vector<UInt8>>;
  struct Entry {
    Value value;
    bool settable = false;
  };
  using Key =
      std::tuple<AudioObjectPropertySelector, AudioObjectPropertyScope, AudioObjectPropertyElement>;

  static Key key(const AudioObjectPropertyAddress& address);
  static UInt32 sizeOf(const Value& value);
  void store(const AudioObjectPropertyAddress& address, Value value);  // under lock_

  mutable std::mutex lock_;
  std::map<Key, Entry> values_;
  SimulatedIOThread io_;
};

}  // namespace platform::coreaudio
