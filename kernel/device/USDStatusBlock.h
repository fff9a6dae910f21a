#pragma once
// The 32-byte status block shared with the audio server plug-in, little
// endian. The kernel takes spinLock from free to kernel around a time-stamp
// write, the plug-in from free to user around its read; both only by
// compare-and-swap. A reader that asked its connection for its owner
// value (user-client selector 4, control kU2KControlStatusLockOwner) takes
// the word to that value instead of plain user, so that the kernel can
// tell which connection holds it.

#include <libkern/OSTypes.h>

#include <cstddef>

enum : UInt32 { kUSDLockFree = 0, kUSDLockKernel = 1, kUSDLockUser = 2 };
constexpr UInt32 kUSDLockOwnerShift = 8;
constexpr UInt32 kUSDLockOwnerLimit = 1u << (32 - kUSDLockOwnerShift);

// The word as held by the reader of connection owner (1 to kUSDLockOwnerLimit - 1).
constexpr UInt32 usdUserLock(UInt32 owner) {
  return kUSDLockUser | (owner << kUSDLockOwnerShift);
}

struct USDStatusBlock {
  UInt64 sampleTime;
  UInt64 hostTimeNanos;
  UInt32 spinLock;
  UInt8 streamingError;
  UInt8 reserved0[3];
  UInt32 inputWritePosition;
  UInt32 reserved1;
};

static_assert(sizeof(USDStatusBlock) == 32);
static_assert(offsetof(USDStatusBlock, hostTimeNanos) == 8);
static_assert(offsetof(USDStatusBlock, spinLock) == 16);
static_assert(offsetof(USDStatusBlock, streamingError) == 20);
static_assert(offsetof(USDStatusBlock, inputWritePosition) == 24);
