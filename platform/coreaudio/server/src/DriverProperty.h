#pragma once
// Reading a plug-in object's property as the server always does: has the
// property, then its size, then its data.

#include <CoreAudio/AudioServerPlugIn.h>

#include <optional>
#include <vector>

namespace platform::coreaudio {

// The most the server reads of one property: a plug-in that names a larger
// size is refused rather than given that much memory.
inline constexpr UInt32 kMaxDriverPropertySize = 64 * 1024;

// The bytes of the property; nothing when the object has none or the driver
// refuses or throws.
std::optional<std::vector<UInt8>> readDriverProperty(AudioServerPlugInDriverRef driver,
                                                     AudioObjectID object,
                                                     const AudioObjectPropertyAddress& address);

// The property as a list of ids; nothing when it cannot be read.
std::optional<std::vector<AudioObjectID>> readDriverIds(AudioServerPlugInDriverRef driver,
                                                        AudioObjectID object,
                                                        AudioObjectPropertySelector selector,
                                                        AudioObjectPropertyScope scope);

}  // namespace platform::coreaudio
