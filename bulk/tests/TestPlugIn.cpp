// A plug-in bundle for the tests: one counter object from a listed factory,
// and one factory that its bundle does not list for the type. Built twice
// under the same symbol names, with different factory identifiers.

#include <TComObject.h>

#include "TestCounter.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

extern "C" {
__attribute__((visibility("default"))) int32_t g_cComponents = 0;
}

namespace {

constexpr V_GUID kListedFactoryID = V_GUID::fromString(TEST_LISTED_FACTORY_ID);
constexpr V_GUID kUnlistedFactoryID = V_GUID::fromString(TEST_UNLISTED_FACTORY_ID);

class TestCounter final : public TComObject<TestCounter, ITestCounter> {
 public:
  static void* Make(CFUUIDRef typeID, const V_GUID& factoryID) {
    if (!IsEqualID(typeID, kTestCounterTypeID)) return nullptr;
    auto* counter = new TestCounter;
    InterlockedIncrement(&g_cComponents);
    CFUUIDRef factory = factoryID.createCFUUID();
    counter->RegisterWithFactory(factory);
    CFRelease(factory);
    return static_cast<IUnknown*>(counter);
  }

  int32_t Increment() override { return ++value_; }
  int32_t LiveComponents() override { return g_cComponents; }

  void Destroy() {
    InterlockedDecrement(&g_cComponents);
    delete this;
  }

 private:
  int32_t value_ = 0;
};

}  // namespace

EXPORT void* MyFactoryFunction(CFAllocatorRef, CFUUIDRef typeID) {
  return TestCounter::Make(typeID, kListedFactoryID);
}

EXPORT void* UnlistedFactoryFunction(CFAllocatorRef, CFUUIDRef typeID) {
  return TestCounter::Make(typeID, kUnlistedFactoryID);
}
