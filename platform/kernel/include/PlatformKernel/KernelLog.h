#pragma once
// The captured kernel log, for tests that check the system's fixed log lines.

#include <string>
#include <vector>

namespace platform::kernel {

std::vector<std::string> logLines();
void clearLog();

}  // namespace platform::kernel
