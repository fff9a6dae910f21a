#include <PlatformSyslog/SystemLog.h>
#include <syslog.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

struct SystemLog {
  std::mutex mutex;
  std::vector<platform::syslog::Line> lines;
};

SystemLog& systemLog() {
  static SystemLog log;
  return log;
}

}  // namespace

void syslog(int priority, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  SystemLog& log = systemLog();
  std::lock_guard<std::mutex> lock(log.mutex);
  log.lines.push_back({priority, std::move(text)});
}

namespace platform::syslog {

std::vector<Line> lines() {
  SystemLog& log = systemLog();
  std::lock_guard<std::mutex> lock(log.mutex);
  return log.lines;
}

void clear() {
  SystemLog& log = systemLog();
  std::lock_guard<std::mutex> lock(log.mutex);
  log.lines.clear();
}

}  // namespace platform::syslog
