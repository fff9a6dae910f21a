#pragma once
// The 32-byte status block shared with the audio server plug-in, little
// endian. The kernel takes spinLock from free to kernel around a time-stamp
// write, the plug-in from free to user around its read; both only by
// compare-and-swap.

#include <libkern/OSTypes.h>

#include <cstddef>

enum : UInt32 { kUSDLockFree = 0, kUSDLockKernel = 1, kUSDLockUser = 2 };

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
