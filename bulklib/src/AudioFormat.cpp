/*
 * Reads and writes single properties of a Core Audio device and reduces the outcome of each call
 * to a bool.
 */
#include "AudioFormat.h"

namespace bulklib {

bool ReadStreamFormat(AudioObjectID device, AudioObjectPropertyScope scope,
                      AudioStreamBasicDescription& format) {
  const AudioObjectPropertyAddress address = {kAudioDevicePropertyStreamFormat, scope,
                                              kAudioObjectPropertyElementMain};
  UInt32 size = sizeof format;
  // The size is checked along with the status, because a shorter answer would leave the end of
  // format unset.
  return AudioObjectGetPropertyData(device, &address, 0, nullptr, &size, &format) == noErr &&
         size == sizeof format;
}

bool WriteStreamFormat(AudioObjectID device, AudioObjectPropertyScope scope,
                       const AudioStreamBasicDescription& format) {
  const AudioObjectPropertyAddress address = {kAudioDevicePropertyStreamFormat, scope,
                                              kAudioObjectPropertyElementMain};
  return AudioObjectSetPropertyData(device, &address, 0, nullptr, sizeof format, &format) == noErr;
}

bool ReadRunningSomewhere(AudioObjectID device, uint32_t& running) {
  UInt32 value = 0;
  UInt32 size = sizeof value;
  if (AudioObjectGetPropertyData(device, &kRunningSomewhereAddress, 0, nullptr, &size, &value) !=
          noErr ||
      size != sizeof value) {
    return false;
  }
  // Reached only after a complete read, so a failure leaves the caller's value as it was.
  running = value;
  return true;
}

// 44100.7 gives 44100, while -1.0, NaN and 4294967296.0 give 0. The range test is negated because
// a comparison with NaN is false.
uint32_t WholeRate(Float64 rate) {
  // A cast of a negative, NaN or too large rate is undefined.
  if (!(rate >= 0.0 && rate < 4294967296.0)) return 0;
  return static_cast<uint32_t>(rate);
}

}  // namespace bulklib
