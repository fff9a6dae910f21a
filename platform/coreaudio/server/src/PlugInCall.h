#pragma once
// Every call into a loaded plug-in goes through here: an entry that throws
// must not take the server down, so it answers as a failed call instead.

#include <CoreAudio/AudioServerPlugIn.h>

namespace platform::coreaudio {

// The call's own answer, or failure when it throws.
template <typename Result, typename Call>
Result callPlugIn(Result failure, Call&& call) noexcept {
  try {
    return call();
  } catch (...) {
    return failure;
  }
}

// For the entries that answer a status.
template <typename Call>
OSStatus callPlugIn(Call&& call) noexcept {
  return callPlugIn<OSStatus>(kAudioHardwareUnspecifiedError, call);
}

}  // namespace platform::coreaudio
