#pragma once
// The engine's conversions of one stream between the audio family's buffers
// and the device's ring: float mix samples or a format that is not mixed,
// ring frames that may hold more channels than the format, the right or
// left channel's delay of one frame, and the output ring's extension area.

#include <IOKit/audio/IOAudioTypes.h>
#include <libkern/OSTypes.h>

#include "VelmorUSBAudioOutputExtension.h"

class VelmorUSBAudioStreamConversion {
 public:
  struct Ring {
    UInt8* bytes;
    UInt32 size;        // without the extension area
    UInt32 frameBytes;  // the ring's own sample frame
  };

  // Frames [firstFrame, firstFrame + frameCount) of the mix buffer into the
  // ring, then repeated in the extension when given. A mixable format's
  // floats are indexed from firstFrame; a format that is not mixed is copied
  // from the buffer's start. heldRight, when given, delays the right channel.
  static void clipOutput(const void* mix, const Ring& ring, UInt32 firstFrame, UInt32 frameCount,
                         const IOAudioStreamFormat& format,
                         const VelmorUSBAudioOutputExtension* extension, float* heldRight);
  // Ring frames from firstFrame into destination from its start; with
  // delayLeft (stereo) the left channel comes one frame late, the first from
  // the ring frame before firstFrame.
  static void convertInput(const Ring& ring, void* destination, UInt32 firstFrame,
                           UInt32 frameCount, const IOAudioStreamFormat& format, bool delayLeft);
  // The extension's part of the frames the audio family erased.
  static void eraseExtension(const Ring& ring, UInt32 firstFrame, UInt32 frameCount,
                             const VelmorUSBAudioOutputExtension& extension);

 private:
  static bool fits(const Ring& ring, UInt32 firstFrame, UInt32 frameCount);
  static void delayLeftChannel(const Ring& ring, void* destination, UInt32 firstFrame,
                               UInt32 frameCount, const IOAudioStreamFormat& format);
};
