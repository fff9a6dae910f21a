#include <PlatformRoot/SimulatedRoot.h>

#include <cstdlib>
#include <mutex>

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

  bool fixed = false;
  for (const char* folder : kSystemFolders) fixed = fixed || startsWithFolder(path, folder);
  if (!fixed) return systemPath;

  std::string root = simulatedRoot();
  return root.empty() ? std::string() : root + path;
}

const char* simulatedHomeFolder() { return kHome; }

}  // namespace platform
