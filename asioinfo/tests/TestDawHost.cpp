/*
 * Finds a plug-in bundle's executable through Core Foundation but opens it with dlopen, so the
 * host decides itself when the code comes and goes. Loading resolves the entry points and then
 * enters the plug-in with the bundle; unloading leaves it before closing the handle. The host
 * context is a hand-built object whose first-class face is a pointer to a function table, matching
 * how the plug-in's own objects are called.
 */
#include "TestDawHost.h"

#include <dlfcn.h>

#include <cstring>

namespace host {

void* query(void* object, const Id& iid, int32_t* result) {
  void* answer = nullptr;
  const int32_t r = table<UnknownTable>(object).queryInterface(object, iid.data(), &answer);
  if (result != nullptr) *result = r;
  return r == 0 ? answer : nullptr;
}

// Slot order is the binary interface: three unknown slots plus four host slots put secondMode at
// index 7.
struct HostContext::Table {
  UnknownTable unknown;
  int32_t (*hostSlots[4])(void* self);
  bool (*secondMode)(void* self);
};

HostContext* HostContext::self(void* object) {
  // The object pointer is the address of table_, so its offset is subtracted to reach the whole
  // HostContext.
  return reinterpret_cast<HostContext*>(static_cast<char*>(object) - offsetof(HostContext, table_));
}

HostContext::HostContext(bool secondMode) : secondMode_(secondMode) {
  static const Table kTable = {
      {[](void* object, const uint8_t* iid, void** out) -> int32_t {
         if (std::memcmp(iid, kIHostContext.data(), 16) != 0 &&
             std::memcmp(iid, kFUnknown.data(), 16) != 0) {
           *out = nullptr;
           return -1;
         }
         // A successful query takes a reference, which the caller gives back through release;
         // reaching zero frees nothing here.
         ++self(object)->count_;
         *out = object;
         return 0;
       },
       [](void* object) -> uint32_t { return uint32_t(++self(object)->count_); },
       [](void* object) -> uint32_t { return uint32_t(--self(object)->count_); }},
      {[](void*) { return int32_t(0); }, [](void*) { return int32_t(0); },
       [](void*) { return int32_t(0); }, [](void*) { return int32_t(0); }},
      [](void* object) { return self(object)->secondMode_; },
  };
  table_ = &kTable;
}

TestDawHost::TestDawHost(const std::string& bundlePath) {
  CFStringRef path =
      CFStringCreateWithCString(kCFAllocatorDefault, bundlePath.c_str(), kCFStringEncodingUTF8);
  CFURLRef url =
      CFURLCreateWithFileSystemPath(kCFAllocatorDefault, path, kCFURLPOSIXPathStyle, true);
  bundle_ = CFBundleCreate(kCFAllocatorDefault, url);
  CFRelease(url);
  CFRelease(path);
}

TestDawHost::~TestDawHost() {
  if (handle_ != nullptr) unload();
  if (bundle_ != nullptr) CFRelease(bundle_);
}

bool TestDawHost::load() {
  if (bundle_ == nullptr) {
    error_ = "no bundle";
    return false;
  }
  CFURLRef executable = CFBundleCopyExecutableURL(bundle_);
  char path[4096] = "";
  const bool found =
      executable != nullptr && CFURLGetFileSystemRepresentation(
                                   executable, true, reinterpret_cast<UInt8*>(path), sizeof path);
  if (executable != nullptr) CFRelease(executable);
  if (!found) {
    error_ = "no executable";
    return false;
  }
  // Kept after unloading, because isResident looks the executable up by this path.
  executable_ = path;
  handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    error_ = dlerror();
    return false;
  }
  entry_ = reinterpret_cast<EntryFunction>(dlsym(handle_, "bundleEntry"));
  exit_ = reinterpret_cast<ExitFunction>(dlsym(handle_, "bundleExit"));
  factory_ = reinterpret_cast<FactoryFunction>(dlsym(handle_, "GetPluginFactory"));
  if (entry_ == nullptr || exit_ == nullptr || factory_ == nullptr) {
    error_ = "missing entry point";
    dlclose(handle_);
    handle_ = nullptr;
    return false;
  }
  return enter();
}

void TestDawHost::unload() {
  // Must run while the library is still mapped, since exit_ points into it.
  exit();
  dlclose(handle_);
  handle_ = nullptr;
  entry_ = nullptr;
  exit_ = nullptr;
  factory_ = nullptr;
}

void* TestDawHost::symbol(const char* name) const {
  return dlsym(handle_, name);
}

bool TestDawHost::isResident() const {
  // RTLD_NOLOAD maps nothing new, but a hit adds a reference, so the dlclose below balances it.
  void* handle = dlopen(executable_.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

}  // namespace host
