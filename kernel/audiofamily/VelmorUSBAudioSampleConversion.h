#pragma once
// The conversions between the audio family's float samples and the device's
// little-endian integer samples of 8, 16, 24 and 32 bits. A ring frame may
// hold more channels than the format (its own frame size in bytes): the
// format's channels are the ring frame's first ones.

#include <libkern/OSTypes.h>

class VelmorUSBAudioSampleConversion {
 public:
  static bool isConvertibleWidth(UInt32 bitWidth);
  // x scaled to the width, clamped and truncated toward zero; NaN gives 0.
  static void encode(float x, UInt32 bitWidth, UInt8* sample);
  // The sample in the top bits of a signed 32-bit value, times 2^-31.
  static float decode(const UInt8* sample, UInt32 bitWidth);

  // Frames [firstFrame, firstFrame + frameCount) of the mix buffer (channels
  // floats a frame) into the same frames of the ring; ring channels beyond
  // the format's are zeroed. With heldRight (stereo only) every right sample
  // is the one of the frame before, the first the held one, and the last
  // right sample becomes the held one.
  static void floatToInteger(const float* mix, UInt8* ring, UInt32 firstFrame, UInt32 frameCount,
                             UInt32 channels, UInt32 bitWidth, UInt32 ringFrameBytes,
                             float* heldRight);
  // Ring frames from firstFrame into destination from its start.
  static void integerToFloat(const UInt8* ring, float* destination, UInt32 firstFrame,
                             UInt32 frameCount, UInt32 channels, UInt32 bitWidth,
                             UInt32 ringFrameBytes);
  // The format's first bytes of each frame, for formats that are not mixed;
  // a wider destination frame gets zeros behind them.
  static void copyFrames(const UInt8* source, UInt32 sourceFrameBytes, UInt8* destination,
                         UInt32 destinationFrameBytes, UInt32 frameCount, UInt32 formatFrameBytes);
};
