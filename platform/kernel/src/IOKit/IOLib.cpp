/*
 * Kernel-style helpers for memory, logging, sleeping and time, built on the C library and the
 * platform clock. Absolute time is plain nanoseconds here, so the conversions copy their input or
 * multiply it by a scale. IOLog appends to a list in memory under a mutex; logLines returns a copy
 * of that list and clearLog empties it.
 */
#include <IOKit/IOLib.h>
#include <PlatformClock/PlatformClock.h>
#include <PlatformKernel/KernelLog.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

task_t kernel_task = reinterpret_cast<task_t>(1);

void* IOMalloc(size_t size) {
  // malloc(0) may return null, which a caller could take for a failure, so at least one byte is
  // requested.
  return std::malloc(size ? size : 1);
}

void* IOMallocZero(size_t size) {
  return std::calloc(1, size ? size : 1);
}

void IOFree(void* address, size_t) {
  std::free(address);
}

namespace {

struct KernelLog {
  std::mutex mutex;
  std::vector<std::string> lines;
};

KernelLog& kernelLog() {
  static KernelLog log;
  return log;
}

}  // namespace

void IOLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // Measuring uses up an argument list, so the first pass works on a copy and the second still
  // finds args unread.
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string line(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  // For the text "ab" the length is 2 and the size passed is 3; the terminator lands on the
  // string's own.
  if (length > 0) std::vsnprintf(line.data(), line.size() + 1, format, args);
  va_end(args);
  KernelLog& log = kernelLog();
  std::lock_guard<std::mutex> lock(log.mutex);
  log.lines.push_back(std::move(line));
}

void IOSleep(unsigned milliseconds) {
  platform::clock::sleepFor(static_cast<uint64_t>(milliseconds) * 1000000);
}

void IODelay(unsigned microseconds) {
  platform::clock::sleepFor(static_cast<uint64_t>(microseconds) * 1000);
}

void clock_get_uptime(UInt64* result) {
  *result = platform::clock::nowNanos();
}

void absolutetime_to_nanoseconds(UInt64 absoluteTime, UInt64* result) {
  *result = absoluteTime;
}

void nanoseconds_to_absolutetime(UInt64 nanoseconds, UInt64* result) {
  *result = nanoseconds;
}

void clock_interval_to_absolutetime_interval(UInt32 interval, UInt32 scaleFactor, UInt64* result) {
  *result = static_cast<UInt64>(interval) * scaleFactor;
}

void clock_interval_to_deadline(UInt32 interval, UInt32 scaleFactor, UInt64* result) {
  *result = platform::clock::deadlineAfter(static_cast<UInt64>(interval) * scaleFactor);
}

namespace platform::kernel {

std::vector<std::string> logLines() {
  KernelLog& log = kernelLog();
  std::lock_guard<std::mutex> lock(log.mutex);
  return log.lines;
}

void clearLog() {
  KernelLog& log = kernelLog();
  std::lock_guard<std::mutex> lock(log.mutex);
  log.lines.clear();
}

}  // namespace platform::kernel
