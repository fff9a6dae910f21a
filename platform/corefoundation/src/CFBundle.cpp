/*
 * Opens bundle folders, reads their Info.plist and loads their executables with dlopen. A registry
 * hands out one shared object per pair of system path and host path. gRegistryMutex guards the
 * registry, while each bundle's loadMutex guards its own handle. Info values come from the
 * dictionary read when the bundle was opened, so later edits to the file are not seen. URLs for
 * callers are built from systemPath, but file checks and loading use hostPath.
 */
#include <CoreFoundation/CFPlugIn.h>
#include <PlatformRoot/SimulatedRoot.h>
#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "CFBundleInternal.h"
#include "CFLog.h"
#include "CFPlugInInternal.h"
#include "CFStringInternal.h"
#include "CFURLInternal.h"
#include "PropertyListFile.h"

const CFStringRef kCFBundleInfoDictionaryVersionKey = CFSTR("CFBundleInfoDictionaryVersion");
const CFStringRef kCFBundleExecutableKey = CFSTR("CFBundleExecutable");
const CFStringRef kCFBundleIdentifierKey = CFSTR("CFBundleIdentifier");
const CFStringRef kCFBundleVersionKey = CFSTR("CFBundleVersion");
const CFStringRef kCFBundleNameKey = CFSTR("CFBundleName");

namespace {

std::mutex gRegistryMutex;
// Each holds one reference; the main bundle first. Never destroyed: bundles
// live until the process ends.
std::vector<__CFBundle*>& gBundles = *new std::vector<__CFBundle*>;
__CFBundle* gMainBundle = nullptr;

bool isFolder(const std::string& hostPath) {
  struct stat info;
  return !hostPath.empty() && stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isFile(const std::string& hostPath) {
  struct stat info;
  return !hostPath.empty() && stat(hostPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

CFStringRef stringValue(CFBundleRef bundle, CFStringRef key) {
  // A property list can hold other types under these keys, so a value that is not a string counts
  // as missing. The result is borrowed from the info dictionary; the caller must not release it.
  CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(bundle, key);
  return value && CFGetTypeID(value) == CFStringGetTypeID() ? static_cast<CFStringRef>(value)
                                                            : nullptr;
}

// A system path names another folder when the simulated root changes, so
// bundles are told apart by both paths.
__CFBundle* findLocked(const std::string& systemPath, const std::string& hostPath) {
  for (__CFBundle* bundle : gBundles)
    if (bundle->systemPath == systemPath && bundle->hostPath == hostPath) return bundle;
  return nullptr;
}

// Opens the folder's bundle; the registry keeps the new bundle's only reference.
__CFBundle* openLocked(const std::string& systemPath, bool asMain) {
  // The caller must hold gRegistryMutex: the search and the insertion have to be one step, or two
  // threads could register the same folder twice.
  std::string host = platform::hostPath(systemPath);
  if (!isFolder(host)) return nullptr;
  if (__CFBundle* existing = findLocked(systemPath, host)) return existing;

  CFDictionaryRef info = nullptr;
  std::string infoPath = host + "/Contents/Info.plist";
  if (isFile(infoPath)) {
    CFPropertyListRef plist = cf::readPropertyListFile(infoPath);
    // A file that exists but cannot be read, or whose root is not a dictionary, makes the open
    // fail. A folder without the file still opens, with an empty dictionary, which keeps info
    // non-null.
    if (plist == nullptr) return nullptr;
    if (CFGetTypeID(plist) != CFDictionaryGetTypeID()) {
      CFRelease(plist);
      return nullptr;
    }
    info = static_cast<CFDictionaryRef>(plist);
  } else {
    info = CFDictionaryCreate(kCFAllocatorDefault, nullptr, nullptr, 0,
                              &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  }
  CFURLRef url = cf::makeFileURL(systemPath, true);
  auto* bundle = new __CFBundle(url, systemPath, host, info);
  // The constructor retained both objects, so the references made here are dropped.
  CFRelease(url);
  CFRelease(info);
  gBundles.insert(asMain ? gBundles.begin() : gBundles.end(), bundle);
  return bundle;
}

std::string mainBundlePath() {
  char exe[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (length <= 0) return {};
  // readlink adds no terminator, so the string is built from the returned length.
  std::string folder(exe, size_t(length));
  folder.erase(folder.find_last_of('/'));
  const std::string inApp = "/Contents/MacOS";
  // For /opt/Demo.app/Contents/MacOS/demo the folder ends in inApp, and cutting that off leaves
  // /opt/Demo.app, which is returned. For /usr/bin/demo the answer is /usr/bin.
  if (endsWith(folder, inApp)) {
    std::string app = folder.substr(0, folder.size() - inApp.size());
    if (endsWith(app, ".app")) return app;
  }
  return folder;
}

CFURLRef childURL(CFBundleRef bundle, const char* relative, bool isDirectory) {
  return bundle ? cf::makeFileURL(bundle->systemPath + relative, isDirectory) : nullptr;
}

}  // namespace

__CFBundle::__CFBundle(CFURLRef url, std::string systemPath, std::string hostPath,
                       CFDictionaryRef info)
    : cf::Object(cf::kTypeBundle),
      url(static_cast<CFURLRef>(CFRetain(url))),
      systemPath(std::move(systemPath)),
      hostPath(std::move(hostPath)),
      info(static_cast<CFDictionaryRef>(CFRetain(info))) {}

__CFBundle::~__CFBundle() {
  if (handle) dlclose(handle);
  CFRelease(info);
  CFRelease(url);
}

std::string __CFBundle::describe() const {
  return "<CFBundle " + systemPath + ">";
}

CFTypeID CFBundleGetTypeID(void) {
  return cf::kTypeBundle;
}

CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundleURL) {
  const __CFURL* url = cf::url(bundleURL);
  if (url == nullptr) return nullptr;
  const std::string& path = url->path;
  std::lock_guard lock(gRegistryMutex);
  __CFBundle* bundle = openLocked(path, false);
  // The registry keeps its own reference; this one is for the caller, who must release it. The
  // main bundle, by contrast, is returned without an extra reference.
  if (bundle) bundle->retain();
  return bundle;
}

CFBundleRef CFBundleGetMainBundle(void) {
  std::lock_guard lock(gRegistryMutex);
  // A failed open leaves gMainBundle null, so the next call tries again.
  if (gMainBundle == nullptr) gMainBundle = openLocked(mainBundlePath(), true);
  return gMainBundle;
}

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID) {
  if (bundleID == nullptr) return nullptr;
  std::lock_guard lock(gRegistryMutex);
  // Searches opened bundles only, in registry order, and the first match wins. The result is
  // borrowed from the registry.
  for (__CFBundle* bundle : gBundles) {
    CFTypeRef identifier = CFDictionaryGetValue(bundle->info, kCFBundleIdentifierKey);
    // A bundle opened below another simulated root is not on this computer.
    if (identifier && CFEqual(identifier, bundleID) &&
        platform::hostPath(bundle->systemPath) == bundle->hostPath)
      return bundle;
  }
  return nullptr;
}

CFArrayRef CFBundleGetAllBundles(void) {
  // Runs before the lock below because it takes the same mutex, which is not recursive; calling it
  // with the lock held would deadlock. It also gets the main bundle into the registry if that can
  // be opened.
  CFBundleGetMainBundle();
  // The caller does not own the answer; each thread keeps its last snapshot,
  // so the array stays valid while other threads open bundles.
  struct Snapshot {
    CFArrayRef array = nullptr;
    ~Snapshot() {
      if (array) CFRelease(array);
    }
  };
  thread_local Snapshot snapshot;
  std::lock_guard lock(gRegistryMutex);
  // Drops the array from this thread's previous call, so a caller who needs that one for longer
  // must have retained it.
  if (snapshot.array) CFRelease(snapshot.array);
  snapshot.array = CFArrayCreate(
      kCFAllocatorDefault, const_cast<const void**>(reinterpret_cast<void**>(gBundles.data())),
      CFIndex(gBundles.size()), &kCFTypeArrayCallBacks);
  return snapshot.array;
}

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle) {
  return stringValue(bundle, kCFBundleIdentifierKey);
}

CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle) {
  return bundle ? bundle->info : nullptr;
}

CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key) {
  return bundle && key ? CFDictionaryGetValue(bundle->info, key) : nullptr;
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle) {
  return bundle ? static_cast<CFURLRef>(CFRetain(bundle->url)) : nullptr;
}

CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle) {
  std::string name = cf::stringUTF8(stringValue(bundle, kCFBundleExecutableKey));
  // A name with a slash is refused, so the URL names an entry directly inside Contents/MacOS.
  // Whether the file exists is not checked.
  if (name.empty() || name.find('/') != std::string::npos) return nullptr;
  return childURL(bundle, ("/Contents/MacOS/" + name).c_str(), false);
}

CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle) {
  return childURL(bundle, "/Contents/Resources", true);
}

CFURLRef CFBundleCopyBuiltInPlugInsURL(CFBundleRef bundle) {
  return childURL(bundle, "/Contents/PlugIns", true);
}

CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName,
                                 CFStringRef resourceType, CFStringRef subDirName) {
  std::string name = cf::stringUTF8(resourceName);
  if (bundle == nullptr || name.empty()) return nullptr;
  // With name Icon, type png and folder Images, the path becomes
  // /Contents/Resources/Images/Icon.png.
  std::string relative = "/Contents/Resources/";
  if (subDirName) relative += cf::stringUTF8(subDirName) + "/";
  relative += name;
  if (resourceType) relative += "." + cf::stringUTF8(resourceType);
  // Two dots anywhere are refused, so none of the arguments can name a parent folder; a plain name
  // such as a..b is refused too.
  if (relative.find("..") != std::string::npos) return nullptr;
  if (!isFile(bundle->hostPath + relative)) return nullptr;
  return childURL(bundle, relative.c_str(), false);
}

Boolean CFBundleLoadExecutable(CFBundleRef bundle) {
  if (bundle == nullptr) return false;
  // Held through dlopen, so when threads race to load one bundle, the first loads it and the
  // others find the handle set.
  std::lock_guard lock(bundle->loadMutex);
  if (bundle->handle) return true;
  std::string name = cf::stringUTF8(stringValue(bundle, kCFBundleExecutableKey));
  if (name.empty() || name.find('/') != std::string::npos) return false;
  std::string executable = bundle->hostPath + "/Contents/MacOS/" + name;
  // RTLD_NOW resolves undefined functions here, so a missing one fails the load instead of a later
  // call. RTLD_LOCAL keeps the symbols out of the lookups of libraries loaded later, so bundles
  // can export the same names.
  bundle->handle = dlopen(executable.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (bundle->handle == nullptr) {
    // Read at once, since a later dl call can replace the message; it may also be null.
    const char* reason = dlerror();
    cf::log("CFBundle: cannot load the executable of %s: %s", bundle->systemPath.c_str(),
            reason ? reason : "unknown error");
  }
  return bundle->handle != nullptr;
}

Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle) {
  if (bundle == nullptr) return false;
  std::lock_guard lock(bundle->loadMutex);
  return bundle->handle != nullptr;
}

void CFBundleUnloadExecutable(CFBundleRef bundle) {
  if (bundle == nullptr) return;
  std::lock_guard lock(bundle->loadMutex);
  // The code of live instances is still in use.
  if (bundle->handle == nullptr || cf::liveInstancesOf(bundle) > 0) return;
  dlclose(bundle->handle);
  // A null handle lets a later CFBundleLoadExecutable load the file again. Pointers obtained
  // earlier from this bundle are invalid from here on.
  bundle->handle = nullptr;
}

void* CFBundleGetDataPointerForName(CFBundleRef bundle, CFStringRef symbolName) {
  std::string name = cf::stringUTF8(symbolName);
  if (name.empty() || !CFBundleLoadExecutable(bundle)) return nullptr;
  // CFBundleLoadExecutable has given the lock back by now, and another thread may have unloaded
  // the code in between, so the handle is tested again under the lock.
  std::lock_guard lock(bundle->loadMutex);
  return bundle->handle ? dlsym(bundle->handle, name.c_str()) : nullptr;
}

void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName) {
  // dlsym finds functions and data alike, so one lookup serves both.
  return CFBundleGetDataPointerForName(bundle, functionName);
}

CFPlugInRef CFBundleGetPlugIn(CFBundleRef bundle) {
  // A plug-in is the bundle object itself, handed out only once plugInRegistered is set.
  return bundle && bundle->plugInRegistered ? bundle : nullptr;
}
