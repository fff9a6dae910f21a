/*
 * Turns 16-byte identifiers into Core Foundation UUIDs, changes counters atomically, copies UTF-16
 * strings into malloc memory and makes plug-in instances through CFPlugIn. The creation helpers
 * convert their identifiers first, look up or call a factory with them, and release the temporary
 * CF objects before returning, so the caller owns just the instance. The variant definition chosen
 * by the build decides what a failed string allocation does and whether a factory must be listed
 * for the type before it is called.
 */
#include "CrossPlatformCOM.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if !defined(COM_VARIANT_CONTROLLER)
namespace {

// Stops the process as a failed assertion does, whatever NDEBUG says.
[[noreturn]] void assertionFailed(const char* condition) {
  // The function name is written out because __func__ here would name this helper, not its caller.
  std::fprintf(stderr, "Assertion failed: (%s), function %s, file %s.\n", condition,
               "CreateOLEString", __FILE__);
  std::abort();
}

}  // namespace
#endif

CFUUIDBytes V_GUID::cfBytes() const {
  CFUUIDBytes out;
  static_assert(sizeof out == sizeof bytes);
  std::memcpy(&out, bytes, sizeof out);
  return out;
}

CFUUIDRef V_GUID::createCFUUID() const {
  return CFUUIDCreateFromUUIDBytes(kCFAllocatorDefault, cfBytes());
}

bool IsEqualID(CFUUIDRef uuid, const V_GUID& guid) {
  // Checked before the bytes are read; null equals no identifier, not even one of all zeros.
  if (uuid == nullptr) return false;
  CFUUIDBytes bytes = CFUUIDGetUUIDBytes(uuid);
  return std::memcmp(&bytes, guid.bytes, sizeof guid.bytes) == 0;
}

int32_t InterlockedIncrement(int32_t* counter) {
  // fetch_add returns the value before the addition, so 1 is added again: a counter at 1 becomes 2
  // and the caller gets 2.
  return std::atomic_ref<int32_t>(*counter).fetch_add(1, std::memory_order_seq_cst) + 1;
}

int32_t InterlockedDecrement(int32_t* counter) {
  return std::atomic_ref<int32_t>(*counter).fetch_sub(1, std::memory_order_seq_cst) - 1;
}

int32_t InterlockedExchangeAdd(int32_t* counter, int32_t addend) {
  return std::atomic_ref<int32_t>(*counter).fetch_add(addend, std::memory_order_seq_cst);
}

int32_t wideStrLen(LPCOLESTR text) {
  if (text == nullptr) return 0;
  int32_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

LPOLESTR CreateOLEString(LPCOLESTR text, int32_t length) {
  if (length < 0) return nullptr;
  // Null text makes the given length meaningless, so (null, 4) yields an empty string instead of
  // reading through null.
  if (text == nullptr) length = 0;
  // Sized in 64 bits: length * 2 + 2 does not fit 32 bits for the largest lengths.
  auto* oleStr =
      static_cast<LPOLESTR>(std::malloc(size_t(length) * sizeof(OLECHAR) + sizeof(OLECHAR)));
  if (oleStr == nullptr) {
#if defined(COM_VARIANT_CONTROLLER)
    return nullptr;
#else
    // Does not return, so the copy below never sees a null buffer.
    assertionFailed("oleStr");
#endif
  }
  if (length > 0) std::memcpy(oleStr, text, size_t(length) * sizeof(OLECHAR));
  oleStr[length] = 0;
  return oleStr;
}

LPOLESTR CreateOLEString(LPCOLESTR text) {
  return CreateOLEString(text, wideStrLen(text));
}

#if defined(COM_VARIANT_DIRECT)

// Calls the factory directly, without asking whether it is listed for the type.
IUnknown* CreateIUnknown(const V_GUID& typeID, const V_GUID& factoryID) {
  CFUUIDRef type = typeID.createCFUUID();
  CFUUIDRef factory = factoryID.createCFUUID();
  auto* instance =
      static_cast<IUnknown*>(CFPlugInInstanceCreate(kCFAllocatorDefault, factory, type));
  CFRelease(factory);
  CFRelease(type);
  return instance;
}

#else

IUnknown* CreateIUnknown(const V_GUID& typeID, const V_GUID& factoryID) {
  CFUUIDRef type = typeID.createCFUUID();
  CFUUIDRef factory = factoryID.createCFUUID();
  IUnknown* instance = nullptr;
  if (CFArrayRef factories = CFPlugInFindFactoriesForPlugInType(type)) {
    // Stops at the first instance made; a matching factory that returns null leaves the search
    // running.
    for (CFIndex i = 0; instance == nullptr && i < CFArrayGetCount(factories); ++i) {
      auto candidate = static_cast<CFUUIDRef>(CFArrayGetValueAtIndex(factories, i));
      if (CFEqual(candidate, factory))
        instance =
            static_cast<IUnknown*>(CFPlugInInstanceCreate(kCFAllocatorDefault, candidate, type));
    }
    CFRelease(factories);
  }
  CFRelease(factory);
  CFRelease(type);
  return instance;
}

// Takes the interface first and the type second, whereas the two-argument form takes the type
// first.
IUnknown* CreateIUnknown(const V_GUID& interfaceID, const V_GUID& typeID, CFBundleRef bundle) {
  CFUUIDRef type = typeID.createCFUUID();
  IUnknown* result = nullptr;
  CFArrayRef factories =
      bundle ? CFPlugInFindFactoriesForPlugInTypeInPlugIn(type, bundle) : nullptr;
  for (CFIndex i = 0; factories && result == nullptr && i < CFArrayGetCount(factories); ++i) {
    auto factory = static_cast<CFUUIDRef>(CFArrayGetValueAtIndex(factories, i));
    auto* instance = static_cast<IUnknown*>(CFPlugInInstanceCreate(nullptr, factory, type));
    if (instance == nullptr) continue;
    LPVOID answer = nullptr;
    // A successful query raises the new instance's count from 1 to 2, and the Release below drops
    // the creation reference, leaving the caller one. If the query fails, the same Release drops
    // the last reference and the loop tries the next factory.
    if (instance->QueryInterface(interfaceID.cfBytes(), &answer) >= 0)
      result = static_cast<IUnknown*>(answer);
    instance->Release();
  }
  if (factories) CFRelease(factories);
  CFRelease(type);
  return result;
}

#endif
