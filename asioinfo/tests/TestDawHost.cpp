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

struct HostContext::Table {
  UnknownTable unknown;
  int32_t (*hostSlots[4])(void* self);
  bool (*secondMode)(void* self);
};

HostContext* HostContext::self(void* object) {
  return reinterpret_cast<HostContext*>(static_cast<char*>(object) -
                                        offsetof(HostContext, m_table));
}

HostContext::HostContext(bool secondMode) : m_secondMode(secondMode) {
  static const Table kTable = {
      {[](void* object, const uint8_t* iid, void** out) -> int32_t {
         if (std::memcmp(iid, kIHostContext.data(), 16) != 0 &&
             std::memcmp(iid, kFUnknown.data(), 16) != 0) {
           *out = nullptr;
           return -1;
         }
         ++self(object)->m_count;
         *out = object;
         return 0;
       },
       [](void* object) -> uint32_t { return uint32_t(++self(object)->m_count); },
       [](void* object) -> uint32_t { return uint32_t(--self(object)->m_count); }},
      {[](void*) { return int32_t(0); }, [](void*) { return int32_t(0); },
       [](void*) { return int32_t(0); }, [](void*) { return int32_t(0); }},
      [](void* object) { return self(object)->m_secondMode; },
  };
  m_table = &kTable;
}

TestDawHost::TestDawHost(const std::string& bundlePath) {
  CFStringRef path =
      CFStringCreateWithCString(kCFAllocatorDefault, bundlePath.c_str(), kCFStringEncodingUTF8);
  CFURLRef url =
      CFURLCreateWithFileSystemPath(kCFAllocatorDefault, path, kCFURLPOSIXPathStyle, true);
  m_bundle = CFBundleCreate(kCFAllocatorDefault, url);
  CFRelease(url);
  CFRelease(path);
}

TestDawHost::~TestDawHost() {
  if (m_handle != nullptr) unload();
  if (m_bundle != nullptr) CFRelease(m_bundle);
}

bool TestDawHost::load() {
  if (m_bundle == nullptr) {
    m_error = "no bundle";
    return false;
  }
  CFURLRef executable = CFBundleCopyExecutableURL(m_bundle);
  char path[4096] = "";
  const bool found =
      executable != nullptr && CFURLGetFileSystemRepresentation(
                                   executable, true, reinterpret_cast<UInt8*>(path), sizeof path);
  if (executable != nullptr) CFRelease(executable);
  if (!found) {
    m_error = "no executable";
    return false;
  }
  m_executable = path;
  m_handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (m_handle == nullptr) {
    m_error = dlerror();
    return false;
  }
  m_entry = reinterpret_cast<EntryFunction>(dlsym(m_handle, "bundleEntry"));
  m_exit = reinterpret_cast<ExitFunction>(dlsym(m_handle, "bundleExit"));
  m_factory = reinterpret_cast<FactoryFunction>(dlsym(m_handle, "GetPluginFactory"));
  if (m_entry == nullptr || m_exit == nullptr || m_factory == nullptr) {
    m_error = "missing entry point";
    dlclose(m_handle);
    m_handle = nullptr;
    return false;
  }
  return enter();
}

void TestDawHost::unload() {
  exit();
  dlclose(m_handle);
  m_handle = nullptr;
  m_entry = nullptr;
  m_exit = nullptr;
  m_factory = nullptr;
}

void* TestDawHost::symbol(const char* name) const {
  return dlsym(m_handle, name);
}

bool TestDawHost::isResident() const {
  void* handle = dlopen(m_executable.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

}  // namespace host
