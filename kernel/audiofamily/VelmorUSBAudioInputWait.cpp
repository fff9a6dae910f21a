/*
 * Holds an input read back until the writer has passed its last frame or the tries run out. wait
 * polls the position, missingFrames judges it and tries sets the limit.
 */
#include "VelmorUSBAudioInputWait.h"

#include <IOKit/IOLib.h>

#include <algorithm>

SInt64 VelmorUSBAudioInputWait::missingFrames(UInt32 written, UInt32 firstFrame, UInt32 frameCount,
                                              UInt32 ringFrames) {
  // Signed: a read that ends before the ring's end gives a negative reach
  // past it, which is nothing missing, not a huge count.
  const SInt64 end = SInt64{firstFrame} + frameCount;
  // A writer at or before firstFrame counts as having wrapped. In a ring of 1000, a read of 200
  // from 900 with the writer at 40 lacks 1100 - 1000 - 40 = 60 frames.
  const SInt64 missing = written > firstFrame ? end - written : end - ringFrames - written;
  return std::max<SInt64>(missing, 0);
}

UInt32 VelmorUSBAudioInputWait::tries(UInt32 frameCount, UInt32 rate) {
  if (rate == 0) return 0;
  // The product is taken in 64 bits so it cannot overflow. 32 frames at 48000 give 4 tries.
  return static_cast<UInt32>(std::min<UInt64>(UInt64{frameCount} * 7000 / rate, 7));
}

SInt64 VelmorUSBAudioInputWait::wait(IOLock* lock, PositionReader position, void* stream,
                                     UInt32 firstFrame, UInt32 frameCount, UInt32 ringFrames,
                                     UInt32 rate) {
  const UInt32 limit = std::max<UInt32>(tries(frameCount, rate), 1);
  for (UInt32 waits = 0;;) {
    IOLockLock(lock);
    const UInt32 written = position(stream);
    IOLockUnlock(lock);
    const SInt64 missing = missingFrames(written, firstFrame, frameCount, ringFrames);
    if (missing == 0) return 0;
    if (waits == limit) {
      IOLog("[* U %d, %d, %d *]\n", static_cast<int>(missing), static_cast<int>(frameCount),
            static_cast<int>(rate));
      return missing;
    }
    // The lock is already released here, so a completion can take it and move the position during
    // the delay.
    IODelay(125);
    ++waits;
  }
}
