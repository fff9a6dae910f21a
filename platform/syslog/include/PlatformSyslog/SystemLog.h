#pragma once
// The captured system log, for tests that check the system's fixed lines.

#include <string>
#include <vector>

namespace platform::syslog {

struct Line {
  int priority;
  std::string text;
  bool operator==(const Line&) const = default;
};

std::vector<Line> lines();
void clear();

}  // namespace platform::syslog
