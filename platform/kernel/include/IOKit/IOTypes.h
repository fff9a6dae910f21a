/*
 * Shared integer widths, transfer directions and sleep answers for the kernel headers, as
 * declarations with no code of their own.
 */
#pragma once

#include <IOKit/IOReturn.h>
#include <libkern/OSTypes.h>

typedef UInt32 IOOptionBits;
typedef UInt64 IOByteCount;
typedef UInt64 IOVirtualAddress;
typedef UInt64 mach_vm_address_t;
typedef UInt64 mach_vm_size_t;
typedef UInt64 AbsoluteTime;
typedef UInt32 IOItemCount;
typedef size_t vm_size_t;
typedef size_t vm_offset_t;
typedef struct task* task_t;

// A bit set: In and Out together are 0x1 | 0x2 = 0x3, so a test for one direction must mask with
// &, because an equality test misses kIODirectionInOut.
typedef UInt32 IODirection;
constexpr IODirection kIODirectionNone = 0x0;
constexpr IODirection kIODirectionIn = 0x1;   // device to memory
constexpr IODirection kIODirectionOut = 0x2;  // memory to device
constexpr IODirection kIODirectionInOut = kIODirectionIn | kIODirectionOut;

// Answers of the timed sleeps (IOLockSleepDeadline, commandSleep).
enum : int {
  THREAD_AWAKENED = 0,
  THREAD_TIMED_OUT = 1,
  THREAD_INTERRUPTED = 2,
};
enum : UInt32 { THREAD_UNINT = 0, THREAD_INTERRUPTIBLE = 1, THREAD_ABORTSAFE = 2 };

#define kNoTask (static_cast<task_t>(nullptr))
extern task_t kernel_task;
