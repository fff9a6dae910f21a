/*
 * Formats printf-style lines, writes them to stderr and keeps them in one process-wide list that
 * can be copied out or cleared, with a mutex guarding the list.
 */
#include "CFLog.h"

#include <PlatformCoreFoundation/CoreFoundationLog.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

struct Log {
  std::mutex mutex;
  std::vector<std::string> lines;
};

// Never destroyed, so code running at exit can still log.
Log& theLog() {
  static auto* log = new Log;
  return *log;
}

}  // namespace

namespace cf {

void log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The measuring pass uses up its argument list, so the real pass needs a second one.
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string line(length > 0 ? size_t(length) : 0, '\0');
  // The extra byte is the string's own terminator; a failed measurement logs an empty line.
  if (length > 0) std::vsnprintf(line.data(), line.size() + 1, format, args);
  va_end(args);
  Log& log = theLog();
  std::lock_guard lock(log.mutex);
  std::fprintf(stderr, "%s\n", line.c_str());
  log.lines.push_back(std::move(line));
}

}  // namespace cf

namespace platform::corefoundation {

std::vector<std::string> logLines() {
  Log& log = theLog();
  std::lock_guard lock(log.mutex);
  return log.lines;
}

void clearLog() {
  Log& log = theLog();
  std::lock_guard lock(log.mutex);
  log.lines.clear();
}

}  // namespace platform::corefoundation
