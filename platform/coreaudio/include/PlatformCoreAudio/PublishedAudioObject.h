#pragma once
// A published object whose properties are a table of fixed values: a CF
// object (handed out retained, the caller releases it) or plain bytes.
// Values may change while clients read them; tell the registry with
// propertiesChanged afterwards so listeners hear of it.

#include <CoreFoundation/CFBase.h>
#include <PlatformCoreAudio/AudioObjectProvider.h>

#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <variant>
#include <vector>

namespace platform::coreaudio {

class PublishedAudioObject final : public AudioObjectProvider {
 public:
  // Retains value; a null value is answered as a null reference.
  void setObject(const AudioObjectPropertyAddress& address, CFTypeRef value);
  void setBytes(const AudioObjectPropertyAddress& address, const void* bytes, UInt32 size);
  void removeProperty(const AudioObjectPropertyAddress& address);

  bool hasProperty(const AudioObjectPropertyAddress& address) const override;
  OSStatus getPropertyDataSize(const AudioObjectPropertyAddress& address, UInt32 qualifierSize,
                               const void* qualifier, UInt32& dataSize) const override;
  OSStatus getPropertyData(const AudioObjectPropertyAddress& address, UInt32 qualifierSize,
                           const void* qualifier, UInt32& ioDataSize, void* data) const override;

 private:
  struct Releaser {
    void operator()(const void* object) const;
  };
  using Object = std::unique_ptr<const void, Releaser>;
  using Value = std::variant<Object, std::vector<UInt8>>;
  using Key =
      std::tuple<AudioObjectPropertySelector, AudioObjectPropertyScope, AudioObjectPropertyElement>;

  static Key key(const AudioObjectPropertyAddress& address);
  static UInt32 sizeOf(const Value& value);

  mutable std::mutex m_lock;
  std::map<Key, Value> m_values;
};

}  // namespace platform::coreaudio
