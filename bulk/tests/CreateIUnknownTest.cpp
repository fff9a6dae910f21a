// Plug-in bundles from the tests' stage tree, found through CFPlugIn by their
// own Info.plist and created through the COM-style helpers. Built once per variant.

#include <gtest/gtest.h>

#include <string>

#include "TestCounter.h"

// The host exports the name of the bundles' counter too: a bundle that did
// not bind its own symbols to itself would count in this one.
extern "C" {
__attribute__((visibility("default"))) int32_t g_cComponents = 0;
}

namespace {

// These texts come from build definitions and must match the identifiers the bundles are built
// with and list.
constexpr V_GUID kFactoryA = V_GUID::fromString(TEST_PLUGIN_A_FACTORY);
constexpr V_GUID kFactoryB = V_GUID::fromString(TEST_PLUGIN_B_FACTORY);
constexpr V_GUID kUnlistedFactoryA = V_GUID::fromString(TEST_UNLISTED_A_FACTORY);
constexpr V_GUID kUnknownFactory = V_GUID::fromString("00000000-1111-4222-8333-444444444444");

#if defined(COM_VARIANT_DIRECT)
// Mirrors the two forms of the two-argument CreateIUnknown: the direct variant calls the factory
// without looking at the type's list.
constexpr bool kConsultsFactoryList = false;
#else
constexpr bool kConsultsFactoryList = true;
#endif

// Opens <folder>/<name>.bundle and returns a reference the caller releases, or null when no
// plug-in can be made from that path.
CFPlugInRef openPlugIn(const char* name) {
  std::string path = std::string(TEST_PLUGIN_FOLDER) + "/" + name + ".bundle";
  CFStringRef text =
      CFStringCreateWithCString(kCFAllocatorDefault, path.c_str(), kCFStringEncodingUTF8);
  CFURLRef url =
      CFURLCreateWithFileSystemPath(kCFAllocatorDefault, text, kCFURLPOSIXPathStyle, true);
  CFPlugInRef plugIn = CFPlugInCreate(kCFAllocatorDefault, url);
  CFRelease(url);
  CFRelease(text);
  return plugIn;
}

// The answer carries a reference of its own, so the caller releases it besides the instance.
ITestCounter* counterOf(IUnknown* instance) {
  LPVOID answer = nullptr;
  if (instance->QueryInterface(ITestCounter::kInterfaceID.cfBytes(), &answer) != S_OK)
    return nullptr;
  return static_cast<ITestCounter*>(answer);
}

// Core Foundation's own count for the factory, raised when an object registers with it and lowered
// after the object's last Release.
CFIndex instancesOf(const V_GUID& factory) {
  CFUUIDRef uuid = factory.createCFUUID();
  CFIndex count = CFPlugInGetInstanceCountForFactory(uuid);
  CFRelease(uuid);
  return count;
}

// Looks the counter up by name in the given bundle. The pointer leads to the bundle's live
// variable, not a copy, so later reads see its current value.
int32_t* componentsOf(CFPlugInRef plugIn) {
  return static_cast<int32_t*>(
      CFBundleGetDataPointerForName(CFPlugInGetBundle(plugIn), CFSTR("g_cComponents")));
}

// Opens both bundles before each test, because CreateIUnknown finds factories by identifier among
// the plug-ins Core Foundation already knows.
class PlugInBundles : public testing::Test {
 protected:
  void SetUp() override {
    a = openPlugIn("ComTestPlugInA");
    b = openPlugIn("ComTestPlugInB");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when either pointer may still be null.
    if (a) CFRelease(a);
    if (b) CFRelease(b);
  }
  CFPlugInRef a = nullptr;
  CFPlugInRef b = nullptr;
};

TEST_F(PlugInBundles, InstanceIsQueriedCountedAndItsLastReleaseLeavesTheFactory) {
  IUnknown* instance = CreateIUnknown(kTestCounterTypeID, kFactoryA);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instancesOf(kFactoryA), 1);

  ITestCounter* counter = counterOf(instance);
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->Increment(), 1);
  EXPECT_EQ(counter->Increment(), 2);
  // Creation gave 1 and counterOf took the second reference, so this is the third. Both pointers
  // lead to one object with one count, and the releases may go through either.
  EXPECT_EQ(instance->AddRef(), 3u);
  EXPECT_EQ(instance->Release(), 2u);
  EXPECT_EQ(counter->Release(), 1u);

  // The last Release runs Destroy, which lowers the bundle's counter, and then counts the instance
  // out of its factory.
  EXPECT_EQ(instance->Release(), 0u);
  EXPECT_EQ(instancesOf(kFactoryA), 0);
  EXPECT_EQ(*componentsOf(a), 0);
}

TEST_F(PlugInBundles, FactoriesTheTypeDoesNotListOrThatDoNotExist) {
  EXPECT_EQ(CreateIUnknown(kTestCounterTypeID, kUnknownFactory), nullptr);
  // The factory exists but does not make this type: the list variants find no factory for it, and
  // in the direct variant the factory itself returns null.
  EXPECT_EQ(CreateIUnknown(IID_IUnknown, kFactoryA), nullptr) << "a type no factory makes";

  // The unlisted factory makes the type when asked directly; only the
  // variants that consult the type's factory list refuse it.
  IUnknown* unlisted = CreateIUnknown(kTestCounterTypeID, kUnlistedFactoryA);
  // Non-null is expected exactly when the factory list is not consulted.
  EXPECT_EQ(unlisted != nullptr, !kConsultsFactoryList);
  if (unlisted) {
    EXPECT_EQ(unlisted->Release(), 0u);
  }
}

TEST_F(PlugInBundles, BundlesWithTheSameSymbolNamesKeepTheirOwnData) {
  int32_t* componentsA = componentsOf(a);
  int32_t* componentsB = componentsOf(b);
  ASSERT_NE(componentsA, nullptr);
  ASSERT_NE(componentsB, nullptr);
  // Three different addresses show that neither bundle shares its counter with the other or with
  // the host.
  EXPECT_NE(componentsA, componentsB);
  EXPECT_NE(componentsA, &g_cComponents);
  EXPECT_NE(componentsB, &g_cComponents);

  IUnknown* fromA = CreateIUnknown(kTestCounterTypeID, kFactoryA);
  IUnknown* fromB1 = CreateIUnknown(kTestCounterTypeID, kFactoryB);
  IUnknown* fromB2 = CreateIUnknown(kTestCounterTypeID, kFactoryB);
  ASSERT_TRUE(fromA && fromB1 && fromB2);
  // One object from A and two from B; a counter shared by both bundles would read 3.
  EXPECT_EQ(*componentsA, 1);
  EXPECT_EQ(*componentsB, 2);
  EXPECT_EQ(g_cComponents, 0);

  ITestCounter* counterA = counterOf(fromA);
  // Here the bundle's own code reads the counter, which shows that it uses the same variable the
  // lookup by name found.
  EXPECT_EQ(counterA->LiveComponents(), 1);
  // Gives back the reference from counterOf, so that the loop below drops the last one on each
  // instance.
  counterA->Release();
  for (IUnknown* instance : {fromA, fromB1, fromB2}) instance->Release();
  EXPECT_EQ(*componentsA, 0);
  EXPECT_EQ(*componentsB, 0);
}

#if !defined(COM_VARIANT_DIRECT)
TEST_F(PlugInBundles, InterfaceOfTheFirstInstanceInABundle) {
  auto* counter =
      static_cast<ITestCounter*>(CreateIUnknown(ITestCounter::kInterfaceID, kTestCounterTypeID, b));
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->Increment(), 1);
  EXPECT_EQ(instancesOf(kFactoryB), 1);
  // Reaching 0 at once shows that the helper already dropped the creation reference and handed
  // over just the one from its query.
  EXPECT_EQ(counter->Release(), 0u);
  EXPECT_EQ(instancesOf(kFactoryB), 0);

  constexpr V_GUID kUnanswered = V_GUID::fromString("99999999-8888-4777-8666-555555555555");
  EXPECT_EQ(CreateIUnknown(kUnanswered, kTestCounterTypeID, b), nullptr);
  EXPECT_EQ(instancesOf(kFactoryB), 0) << "the instance that did not answer is released";
  // Without a bundle there is no factory list to walk, so the answer is null even for a type that
  // could be made.
  EXPECT_EQ(CreateIUnknown(ITestCounter::kInterfaceID, kTestCounterTypeID, nullptr), nullptr);
}
#endif

}  // namespace
