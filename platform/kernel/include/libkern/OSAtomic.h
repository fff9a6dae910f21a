/*
 * Wraps the compiler's __atomic builtins so that code can update a shared word without a lock. The
 * increment and decrement forms go through the add forms. Each operation is sequentially
 * consistent, so it also orders the memory accesses around it.
 */
#pragma once
// Atomic operations on plain words. Each read-modify-write answers the value
// the word held before; the compare-and-swap forms answer whether they swapped.

#include <libkern/OSTypes.h>

inline UInt32 OSBitOrAtomic(UInt32 mask, volatile UInt32* address) {
  return __atomic_fetch_or(address, mask, __ATOMIC_SEQ_CST);
}
inline UInt32 OSBitAndAtomic(UInt32 mask, volatile UInt32* address) {
  return __atomic_fetch_and(address, mask, __ATOMIC_SEQ_CST);
}
inline UInt64 OSBitOrAtomic64(UInt64 mask, volatile UInt64* address) {
  return __atomic_fetch_or(address, mask, __ATOMIC_SEQ_CST);
}
inline UInt64 OSBitAndAtomic64(UInt64 mask, volatile UInt64* address) {
  return __atomic_fetch_and(address, mask, __ATOMIC_SEQ_CST);
}
inline SInt32 OSAddAtomic(SInt32 amount, volatile SInt32* address) {
  return __atomic_fetch_add(address, amount, __ATOMIC_SEQ_CST);
}
inline SInt64 OSAddAtomic64(SInt64 amount, volatile SInt64* address) {
  return __atomic_fetch_add(address, amount, __ATOMIC_SEQ_CST);
}
inline SInt32 OSIncrementAtomic(volatile SInt32* address) {
  return OSAddAtomic(1, address);
}
// The answer is the count before the step: going from 1 to 0 answers 1, so a caller looking for
// the last decrement tests for 1, not 0.
inline SInt32 OSDecrementAtomic(volatile SInt32* address) {
  return OSAddAtomic(-1, address);
}
inline SInt64 OSIncrementAtomic64(volatile SInt64* address) {
  return OSAddAtomic64(1, address);
}
inline SInt64 OSDecrementAtomic64(volatile SInt64* address) {
  return OSAddAtomic64(-1, address);
}

// oldValue is passed by value, so the current word that the builtin writes into it on a mismatch
// is lost to the caller; a retry loop must read the word again. The false argument selects the
// strong form, which does not fail spuriously.
inline bool OSCompareAndSwap(UInt32 oldValue, UInt32 newValue, volatile UInt32* address) {
  return __atomic_compare_exchange_n(address, &oldValue, newValue, false, __ATOMIC_SEQ_CST,
                                     __ATOMIC_SEQ_CST);
}
inline bool OSCompareAndSwap64(UInt64 oldValue, UInt64 newValue, volatile UInt64* address) {
  return __atomic_compare_exchange_n(address, &oldValue, newValue, false, __ATOMIC_SEQ_CST,
                                     __ATOMIC_SEQ_CST);
}
inline bool OSCompareAndSwapPtr(void* oldValue, void* newValue, void* volatile* address) {
  return __atomic_compare_exchange_n(address, &oldValue, newValue, false, __ATOMIC_SEQ_CST,
                                     __ATOMIC_SEQ_CST);
}
