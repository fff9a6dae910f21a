#pragma once
// The system paths that FSRefs stand for. An FSRef holds a marker and the
// path's number in this process-wide table; a path keeps its number for the
// life of the process, so FSRefs can be copied freely and never dangle.

#include <CoreServices/Files.h>

#include <optional>
#include <string>

namespace coreservices {

void makeFSRef(const std::string& systemPath, FSRef* ref);
// The path of an FSRef made by makeFSRef; nothing for any other bytes.
std::optional<std::string> pathOfFSRef(const FSRef* ref);

}  // namespace coreservices
