#include "DriverProperty.h"

namespace platform::coreaudio {

std::vector<UInt8> readDriverProperty(AudioServerPlugInDriverRef driver, AudioObjectID object,
                                      const AudioObjectPropertyAddress& address) {
  if (!(*driver)->HasProperty(driver, object, 0, &address)) return {};
  UInt32 size = 0;
  if ((*driver)->GetPropertyDataSize(driver, object, 0, &address, 0, nullptr, &size) !=
      kAudioHardwareNoError) {
    return {};
  }
  std::vector<UInt8> data(size);
  UInt32 written = 0;
  if (size == 0 || (*driver)->GetPropertyData(driver, object, 0, &address, 0, nullptr, size,
                                              &written, data.data()) != kAudioHardwareNoError) {
    return {};
  }
  data.resize(std::min(written, size));
  return data;
}

std::vector<AudioObjectID> readDriverIds(AudioServerPlugInDriverRef driver, AudioObjectID object,
                                         AudioObjectPropertySelector selector,
                                         AudioObjectPropertyScope scope) {
  const std::vector<UInt8> bytes =
      readDriverProperty(driver, object, {selector, scope, kAudioObjectPropertyElementMain});
  std::vector<AudioObjectID> ids(bytes.size() / sizeof(AudioObjectID));
  if (!ids.empty()) std::memcpy(ids.data(), bytes.data(), ids.size() * sizeof(AudioObjectID));
  return ids;
}

}  // namespace platform::coreaudio
