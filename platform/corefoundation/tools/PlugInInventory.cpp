// Lists the bundles installed on the simulated computer, with the plug-in
// factories and types their Info.plist registers.

#include <CoreFoundation/CoreFoundation.h>
#include <PlatformCF/CFText.h>
#include <PlatformRoot/SimulatedRoot.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string text(CFStringRef string) {
  return string ? platform::cf::utf8Text(string) : "-";
}

// Takes a CFTypeRef so that untyped array elements can be passed straight in. The created string
// is released only after its text has been copied out.
std::string uuidText(CFTypeRef uuid) {
  CFStringRef string = CFUUIDCreateString(kCFAllocatorDefault, static_cast<CFUUIDRef>(uuid));
  std::string result = text(string);
  CFRelease(string);
  return result;
}

bool isBundleFolder(const std::filesystem::path& path) {
  static const char* const kExtensions[] = {".bundle", ".driver", ".kext", ".plugin", ".app"};
  // The comparison is exact, dot and case included: "Synth.plugin" matches, "Synth.PLUGIN" does
  // not.
  for (const char* extension : kExtensions)
    if (path.extension() == extension) return true;
  return false;
}

void listPlugIn(const std::string& systemPath) {
  CFStringRef pathText =
      CFStringCreateWithCString(kCFAllocatorDefault, systemPath.c_str(), kCFStringEncodingUTF8);
  CFURLRef url =
      CFURLCreateWithFileSystemPath(kCFAllocatorDefault, pathText, kCFURLPOSIXPathStyle, true);
  CFRelease(pathText);
  CFPlugInRef plugIn = CFPlugInCreate(kCFAllocatorDefault, url);
  CFRelease(url);
  if (plugIn == nullptr) {
    std::printf("%s\n  (not a readable bundle)\n", systemPath.c_str());
    return;
  }
  std::printf("%s\n  identifier %s\n", systemPath.c_str(),
              text(CFBundleGetIdentifier(plugIn)).c_str());

  CFTypeRef types = CFBundleGetValueForInfoDictionaryKey(plugIn, kCFPlugInTypesKey);
  // An Info.plist can hold any type under this key, so the value is checked before the cast. It is
  // borrowed from the bundle and not released here.
  if (types && CFGetTypeID(types) == CFDictionaryGetTypeID()) {
    auto dictionary = static_cast<CFDictionaryRef>(types);
    // CFDictionaryGetKeysAndValues fills the buffer without knowing its size, so it must have room
    // for the full count.
    std::vector<const void*> keys(static_cast<size_t>(CFDictionaryGetCount(dictionary)));
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), nullptr);
    for (const void* key : keys) {
      CFUUIDRef type = CFUUIDCreateFromString(kCFAllocatorDefault, static_cast<CFStringRef>(key));
      // A key that does not parse as a UUID is skipped, and the rest are still listed.
      if (type == nullptr) continue;
      CFArrayRef factories = CFPlugInFindFactoriesForPlugInTypeInPlugIn(type, plugIn);
      std::printf("  type %s\n", uuidText(type).c_str());
      for (CFIndex i = 0; factories && i < CFArrayGetCount(factories); ++i)
        std::printf("    factory %s\n", uuidText(CFArrayGetValueAtIndex(factories, i)).c_str());
      // Released after the loop because the factory UUIDs printed there are borrowed from the
      // array.
      if (factories) CFRelease(factories);
      CFRelease(type);
    }
  }
  CFRelease(plugIn);
}

}  // namespace

int main() {
  std::string root = platform::simulatedRoot();
  // With an empty root the scan below would start at "/Library" of the host itself.
  if (root.empty()) {
    std::fprintf(stderr,
                 "plugin-inventory: set VELMOR_SIM_ROOT to the simulated computer's root\n");
    return 1;
  }
  std::printf("Simulated computer at %s\n", root.c_str());
  std::vector<std::string> bundles;
  std::error_code error;
  auto options = std::filesystem::directory_options::skip_permission_denied;
  for (auto it = std::filesystem::recursive_directory_iterator(root + "/Library", options, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_directory() || !isBundleFolder(it->path())) continue;
    // Cuts the root off, so with root "/tmp/sim" the path "/tmp/sim/Library/A.driver" becomes
    // "/Library/A.driver".
    bundles.push_back(it->path().string().substr(root.size()));
    // Keeps the walk out of the bundle, so bundles nested inside it are not listed.
    it.disable_recursion_pending();
  }
  // Directory iteration has no fixed order; sorting makes the output repeatable.
  std::sort(bundles.begin(), bundles.end());
  for (const std::string& bundle : bundles) listPlugIn(bundle);
  return 0;
}
