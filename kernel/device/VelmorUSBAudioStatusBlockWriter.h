#pragma once
// The kernel's writes into the shared status block. The lock word can be
// held by user space, which the kernel cannot make let go: every take is a
// bounded spin, and a write that did not get the word answers false so the
// caller can keep its stamp for later.

#include "USDStatusBlock.h"

class VelmorUSBAudioStatusBlockWriter {
 public:
  // Compare-and-swap attempts before a take gives up.
  static constexpr UInt32 kLockSpinLimit = 1000;

  // Under the lock word: the host time, and the sample time grown by
  // ringFrames when the ring wrapped. False when the word stayed taken.
  static bool writeTimeStamp(USDStatusBlock* block, UInt64 hostTimeNanos, bool wrapped,
                             UInt32 ringFrames);
  // Before an engine start: the time fields under the lock word, then the
  // streaming-error byte and the input write position. False, with nothing
  // written, when the word stayed taken: zeroes landing in the middle of
  // the reader's copy would hand it a torn pair.
  static bool clearForStart(USDStatusBlock* block);
  // A reader that has gone cannot give the word back: frees it when it
  // holds this value.
  static void releaseReader(USDStatusBlock* block, UInt32 heldValue);

 private:
  static bool takeLock(USDStatusBlock* block);
  static void releaseLock(USDStatusBlock* block);
};
