#include <PlatformRoot/SimulatedRoot.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform {
namespace {

constexpr const char* kHome = "/Users/user";

// The top-level folders of the simulated computer; anything else is a host path.
constexpr const char* kSystemFolders[] = {"/Library", "/System", "/Applications", "/Users"};

std::mutex gMutex;
bool gLoaded = false;
std::string gRoot;

void loadFromEnvironment() {
  if (gLoaded) return;
  gLoaded = true;
  if (const char* value = std::getenv("VELMOR_SIM_ROOT")) gRoot = value;
}

bool startsWithFolder(const std::string& path, const std::string& folder) {
  return path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

bool isFixed(const std::string& path) {
  for (const char* folder : kSystemFolders)
    if (startsWithFolder(path, folder)) return true;
  return false;
}

// An absolute path without ".", ".." and repeated or trailing '/'; ".." at
// the top stays at "/", as the file system does.
std::string normalized(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string result;
  for (const std::string& part : parts) result += "/" + part;
  return result.empty() ? "/" : result;
}

}  // namespace

void setSimulatedRoot(const std::string& folder) {
  std::lock_guard lock(gMutex);
  gLoaded = true;
  gRoot = folder;
  while (gRoot.size() > 1 && gRoot.back() == '/') gRoot.pop_back();
}

std::string simulatedRoot() {
  std::lock_guard lock(gMutex);
  loadFromEnvironment();
  return gRoot;
}

std::string hostPath(const std::string& systemPath) {
  std::string path = systemPath;
  if (startsWithFolder(path, "~")) path = kHome + path.substr(1);
  if (path.empty() || path[0] != '/') return systemPath;

  // A path that names a fixed folder but leaves it through ".." is refused,
  // so nothing outside the simulation is reached through the root.
  const bool namedFixed = isFixed(path);
  path = normalized(path);
  if (!isFixed(path)) return namedFixed ? std::string() : systemPath;

  std::string root = simulatedRoot();
  return root.empty() ? std::string() : root + path;
}

const char* simulatedHomeFolder() {
  return kHome;
}

}  // namespace platform
