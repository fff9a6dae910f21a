#pragma once
// Kernel utility calls: memory, log, sleeps.

#include <IOKit/IOTypes.h>
#include <kern/clock.h>

void* IOMalloc(size_t size);
void* IOMallocZero(size_t size);
void IOFree(void* address, size_t size);

// Appends one formatted line to the kernel log (PlatformKernel/KernelLog.h).
void IOLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Both wait on the platform clock.
void IOSleep(unsigned milliseconds);
void IODelay(unsigned microseconds);
