/*
 * Guards the shared block's two time fields with a compare-and-swap spin lock, so the sample time
 * and host time change as a pair. Both writers take the lock first and return before touching the
 * block if that fails; releaseReader clears a departed holder's value from the same word.
 */
#include "VelmorUSBAudioStatusBlockWriter.h"

bool VelmorUSBAudioStatusBlockWriter::takeLock(USDStatusBlock* block) {
  for (UInt32 i = 0; i < kLockSpinLimit; ++i) {
    // Set again on each attempt, because a failed exchange overwrites it with the holder's value;
    // comparing against that next time would take the lock from its holder.
    UInt32 expected = kUSDLockFree;
    if (__atomic_compare_exchange_n(&block->spinLock, &expected, kUSDLockKernel, false,
                                    __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) {
      return true;
    }
  }
  return false;
}

void VelmorUSBAudioStatusBlockWriter::releaseLock(USDStatusBlock* block) {
  // Only this side moves the word away from kernel, so one swap releases it.
  UInt32 expected = kUSDLockKernel;
  __atomic_compare_exchange_n(&block->spinLock, &expected, kUSDLockFree, false, __ATOMIC_RELEASE,
                              __ATOMIC_RELAXED);
}

bool VelmorUSBAudioStatusBlockWriter::writeTimeStamp(USDStatusBlock* block, UInt64 hostTimeNanos,
                                                     bool wrapped, UInt32 ringFrames) {
  if (!takeLock(block)) return false;
  __atomic_store_n(&block->hostTimeNanos, hostTimeNanos, __ATOMIC_RELAXED);
  if (wrapped) {
    __atomic_store_n(&block->sampleTime,
                     __atomic_load_n(&block->sampleTime, __ATOMIC_RELAXED) + ringFrames,
                     __ATOMIC_RELAXED);
  }
  releaseLock(block);
  return true;
}

void VelmorUSBAudioStatusBlockWriter::releaseReader(USDStatusBlock* block, UInt32 heldValue) {
  UInt32 expected = heldValue;
  // A word that holds anything else, such as the kernel's own value, is left alone.
  __atomic_compare_exchange_n(&block->spinLock, &expected, kUSDLockFree, false, __ATOMIC_RELEASE,
                              __ATOMIC_RELAXED);
}

bool VelmorUSBAudioStatusBlockWriter::clearForStart(USDStatusBlock* block) {
  if (!takeLock(block)) return false;
  __atomic_store_n(&block->sampleTime, 0, __ATOMIC_RELAXED);
  __atomic_store_n(&block->hostTimeNanos, 0, __ATOMIC_RELAXED);
  releaseLock(block);
  __atomic_store_n(&block->streamingError, 0, __ATOMIC_RELAXED);
  __atomic_store_n(&block->inputWritePosition, 0, __ATOMIC_RELAXED);
  return true;
}
