// The plug-in's CFPlugIn entry points, named by its Info.plist.

#include <ModelConfig.h>
#include <ModelLib/IMemAPI.h>

#include <new>
#include <string_view>

#include "MemAPI.h"
#include "MemAPICounters.h"

static_assert(std::string_view(model_config::kBundleId).starts_with(model_config::kMakerPrefix),
              "the bundle identifier carries the maker's prefix");

extern "C" {

int32_t g_cComponents = 0;
int32_t g_cServerLocks = 0;

MEMAPI_EXPORT void* MyFactoryFunction(CFAllocatorRef, CFUUIDRef typeID) {
  if (!IsEqualID(typeID, IMemAPI::kInterfaceID)) return nullptr;
  // Failed allocation gives null instead of an exception crossing the C interface, and the cast
  // keeps null as null. The object has no engine until the host calls Create.
  IMemAPI* object = new (std::nothrow) MemAPI;
  return static_cast<IUnknown*>(object);
}

// A second exported name for the same factory.
MEMAPI_EXPORT void* MacLoaderFactory(CFAllocatorRef allocator, CFUUIDRef typeID) {
  return MyFactoryFunction(allocator, typeID);
}
}
