#pragma once
// The input conversion's wait for the device to deliver the frames asked
// for: a few 125 µs busy delays, as many as the read lasts in sevenths of a
// millisecond (at most 7, at least 1), then one log line and on with what
// the ring holds.

#include <IOKit/IOLocks.h>
#include <libkern/OSTypes.h>

class VelmorUSBAudioInputWait {
 public:
  // The stream's current sample frame; read with the stream's lock held.
  using PositionReader = UInt32 (*)(void* stream);

  // Frames of [firstFrame, firstFrame + frameCount) the writer at written has
  // not delivered yet, in a ring of ringFrames; 0 when none.
  static SInt64 missingFrames(UInt32 written, UInt32 firstFrame, UInt32 frameCount,
                              UInt32 ringFrames);
  // min(frameCount × 7000 ÷ rate, 7); 0 without a rate.
  static UInt32 tries(UInt32 frameCount, UInt32 rate);
  // Answers the frames still missing when it stopped waiting.
  static SInt64 wait(IOLock* lock, PositionReader position, void* stream, UInt32 firstFrame,
                     UInt32 frameCount, UInt32 ringFrames, UInt32 rate);
};
