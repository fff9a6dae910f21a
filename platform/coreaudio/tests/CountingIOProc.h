#pragma once
// An IO proc that only counts its calls, in the std::atomic<int> given as
// its client data.

#include <CoreAudio/AudioHardware.h>

#include <atomic>

inline OSStatus countingIOProc(AudioObjectID, const AudioTimeStamp*, const AudioBufferList*,
                               const AudioTimeStamp*, AudioBufferList*, const AudioTimeStamp*,
                               void* calls) {
  ++*static_cast<std::atomic<int>*>(calls);
  return 0;
}
