#pragma once
// The Core Audio reads and writes of a device's audio state.

#include <CoreAudio/CoreAudio.h>

#include <cstdint>

namespace bulklib {

// The device's 40-byte stream format of the scope; false when it cannot be read.
bool ReadStreamFormat(AudioObjectID device, AudioObjectPropertyScope scope,
                      AudioStreamBasicDescription& format);
bool WriteStreamFormat(AudioObjectID device, AudioObjectPropertyScope scope,
                       const AudioStreamBasicDescription& format);
// 'gone', global scope.
inline constexpr AudioObjectPropertyAddress kRunningSomewhereAddress = {
    kAudioDevicePropertyDeviceIsRunningSomewhere, kAudioObjectPropertyScopeGlobal,
    kAudioObjectPropertyElementMain};
bool ReadRunningSomewhere(AudioObjectID device, uint32_t& running);
// The rate cut to an integer; 0 for a rate that is no count of frames.
uint32_t WholeRate(Float64 rate);

}  // namespace bulklib
