#pragma once
// The lines Core Foundation logs (a bundle that does not load, a plug-in
// registration or a preference value refused), captured for tests; each is
// also written to standard error.

#include <string>
#include <vector>

namespace platform::corefoundation {

std::vector<std::string> logLines();
void clearLog();

}  // namespace platform::corefoundation
