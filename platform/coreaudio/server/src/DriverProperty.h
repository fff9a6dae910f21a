#pragma once
// Reading a plug-in object's property as the server always does: has the
// property, then its size, then its data.

#include <CoreAudio/AudioServerPlugIn.h>

#include <cstring>
#include <vector>

namespace platform::coreaudio {

// The bytes of the property, or empty when the object has none or the
// driver refuses it.
std::vector<UInt8> readDriverProperty(AudioServerPlugInDriverRef driver, AudioObjectID object,
                                      const AudioObjectPropertyAddress& address);

// The property as a list of ids; empty when it has none.
std::vector<AudioObjectID> readDriverIds(AudioServerPlugInDriverRef driver, AudioObjectID object,
                                         AudioObjectPropertySelector selector,
                                         AudioObjectPropertyScope scope);

}  // namespace platform::coreaudio
