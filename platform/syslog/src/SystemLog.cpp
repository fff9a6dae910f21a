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

// Never destroyed, so a thread still running at exit can log.
SystemLog& systemLog() {
  static auto* log = new SystemLog;
  return *log;
}

// The system's logger cuts long messages too; a line beyond this is kept in
// part.
constexpr size_t kLineBytes = 1024;

}  // namespace

void syslog(int priority, const char* format, ...) {
  char text[kLineBytes];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  SystemLog& log = systemLog();
  std::lock_guard<std::mutex> lock(log.mutex);
  log.lines.push_back({priority, text});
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
