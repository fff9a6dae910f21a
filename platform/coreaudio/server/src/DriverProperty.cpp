/*
 * Turns the driver's has-property, size and data calls into an owned byte vector, or nothing as
 * soon as one step fails, with readDriverIds copying those bytes into a list of ids.
 */
#include "DriverProperty.h"

#include <algorithm>
#include <cstring>

#include "PlugInCall.h"

namespace platform::coreaudio {

std::optional<std::vector<UInt8>> readDriverProperty(AudioServerPlugInDriverRef driver,
                                                     AudioObjectID object,
                                                     const AudioObjectPropertyAddress& address) {
  if (!callPlugIn<Boolean>(false,
                           [&] { return (*driver)->HasProperty(driver, object, 0, &address); }))
    return std::nullopt;
  UInt32 size = 0;
  if (callPlugIn([&] {
        return (*driver)->GetPropertyDataSize(driver, object, 0, &address, 0, nullptr, &size);
      }) != kAudioHardwareNoError ||
      size > kMaxDriverPropertySize) {
    return std::nullopt;
  }
  std::vector<UInt8> data(size);
  // An empty property is a value and not a failure: the caller gets an empty vector, without a
  // data call.
  if (size == 0) return data;
  UInt32 written = 0;
  if (callPlugIn([&] {
        return (*driver)->GetPropertyData(driver, object, 0, &address, 0, nullptr, size, &written,
                                          data.data());
      }) != kAudioHardwareNoError) {
    return std::nullopt;
  }
  // The driver may write less than it announced, and a larger count must not stretch the data: of
  // 12 announced bytes, a count of 8 leaves 8 and a count of 20 leaves 12.
  data.resize(std::min(written, size));
  return data;
}

std::optional<std::vector<AudioObjectID>> readDriverIds(AudioServerPlugInDriverRef driver,
                                                        AudioObjectID object,
                                                        AudioObjectPropertySelector selector,
                                                        AudioObjectPropertyScope scope) {
  const auto bytes =
      readDriverProperty(driver, object, {selector, scope, kAudioObjectPropertyElementMain});
  if (!bytes) return std::nullopt;
  // The division drops a trailing partial id: 10 bytes give two ids of 4 bytes.
  std::vector<AudioObjectID> ids(bytes->size() / sizeof(AudioObjectID));
  if (!ids.empty()) std::memcpy(ids.data(), bytes->data(), ids.size() * sizeof(AudioObjectID));
  return ids;
}

}  // namespace platform::coreaudio
