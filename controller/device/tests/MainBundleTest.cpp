// Run from inside the test application bundle, which is the main bundle: its
// "Contents/PlugIns" holds copies of the two model plug-ins and a plug-in
// nested in another bundle.

#include <MemAPIFactory.h>
#include <ModelInterfaces.h>
#include <PlugInLookup.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CFTestSupport.h"
#include "ModelFixture.h"

namespace {

// A CFSTR constant is owned by the program, so callers pass it on and never release it.
CFStringRef appIdentifier() {
  return CFSTR(DEVICE_TEST_APP_ID);
}

// Null and the empty string both stand for the main bundle, while an identifier that no bundle has
// gives null and does not fall back to it. The comparisons are by pointer: the lookup has to
// answer with the same bundle object that CFBundleGetMainBundle gives.
TEST(BundleLookup, AnEmptyIdentifierGivesTheMainBundle) {
  CFBundleRef main = CFBundleGetMainBundle();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(utf8(CFBundleGetIdentifier(main)), DEVICE_TEST_APP_ID);
  EXPECT_EQ(GetBundleRefByCString(""), main);
  EXPECT_EQ(GetBundleRefByCString(nullptr), main);
  EXPECT_EQ(GetBundleRefByCString(DEVICE_TEST_APP_ID), main);
  EXPECT_EQ(GetBundleRefByCString("com.velmor.tests.no-such-bundle"), nullptr);
}

TEST(BundleLookup, ByIdentifierInBothForms) {
  CFBundleRef main = CFBundleGetMainBundle();
  CFBundleRef found = reinterpret_cast<CFBundleRef>(1);
  EXPECT_EQ(GetBundleRefByID(appIdentifier(), &found), kPlugInFound);
  EXPECT_EQ(found, main);
  EXPECT_EQ(GetBundleRefByID(appIdentifier()), main);
  EXPECT_EQ(GetBundleRefByID(CFSTR("com.velmor.tests.no-such-bundle"), &found), kPlugInNotFound);
  EXPECT_EQ(found, nullptr);
  // The lookup before this one left found null. Without a fresh non-null value, the check below
  // would pass even if a null identifier made the function return without writing its output.
  found = reinterpret_cast<CFBundleRef>(1);
  EXPECT_EQ(GetBundleRefByID(nullptr, &found), kPlugInNotFound);
  EXPECT_EQ(found, nullptr);
  // The bundle exists here, so the missing output pointer alone turns the answer into
  // kPlugInNotFound.
  EXPECT_EQ(GetBundleRefByID(appIdentifier(), nullptr), kPlugInNotFound);
  // Case matters: the comparison takes no options.
  EXPECT_EQ(GetBundleRefByID(CFSTR("COM.VELMOR.TESTS.DEVICE-APP")), nullptr);
}

TEST(BundleLookup, ModelPlugInInsideTheBundlesPlugInsFolder) {
  CFPlugInRef plugIn = nullptr;
  ASSERT_EQ(GetPlugInRef_memAPI(appIdentifier(), CFSTR("MemAPI_QK20.plugin"), &plugIn),
            kPlugInFound);
  EXPECT_EQ(utf8(CFBundleGetIdentifier(CFPlugInGetBundle(plugIn))), "com.velmor.MemAPI_QK20");
  // A successful lookup leaves the caller with a reference to release. The variable still holds
  // the old address afterwards, so the null check further down shows that a failed lookup clears
  // its output.
  CFRelease(plugIn);
  EXPECT_EQ(GetPlugInRef_memAPI(appIdentifier(), CFSTR("Missing.plugin"), &plugIn),
            kPlugInNotFound);
  EXPECT_EQ(plugIn, nullptr);
  EXPECT_EQ(GetPlugInRef_memAPI(CFSTR("com.velmor.tests.no-such-bundle"),
                                CFSTR("MemAPI_QK20.plugin"), &plugIn),
            kPlugInNotFound);
  EXPECT_EQ(GetPlugInRef_memAPI(appIdentifier(), CFSTR("MemAPI_QK20.plugin"), nullptr),
            kPlugInNotFound);
}

// The factory of the model plug-in's type that the bundle registered.
V_GUID factoryOf(const char* plugInName) {
  CFStringRef name =
      CFStringCreateWithCString(kCFAllocatorDefault, plugInName, kCFStringEncodingUTF8);
  CFPlugInRef plugIn = nullptr;
  GetPlugInRef_memAPI(appIdentifier(), name, &plugIn);
  CFRelease(name);
  // This stays all zero when the plug-in has no factory for the type.
  V_GUID guid{};
  CFUUIDRef type = IMemAPI::kInterfaceID.createCFUUID();
  if (CFArrayRef factories = CFPlugInFindFactoriesForPlugInTypeInPlugIn(type, plugIn)) {
    const CFUUIDBytes bytes =
        CFUUIDGetUUIDBytes(static_cast<CFUUIDRef>(CFArrayGetValueAtIndex(factories, 0)));
    // The 16 bytes are copied out before the array that holds the factory's UUID is released; the
    // returned value then depends on no Core Foundation object.
    std::memcpy(guid.bytes, &bytes, sizeof bytes);
    CFRelease(factories);
  }
  CFRelease(type);
  if (plugIn) CFRelease(plugIn);
  return guid;
}

TEST(ModelInterfaces, CreateFromTheFactoryAndReleaseEach) {
  IMemAPI* memApi = nullptr;
  ASSERT_TRUE(createMemAPI(&memApi, factoryOf("MemAPI_QK10.plugin")));
  ASSERT_NE(memApi, nullptr);
  // Created: the memory answers.
  uint16_t channels = 0;
  EXPECT_EQ(memApi->GetPrmChNum(0, channels), S_OK);

  IModelInfo* info = nullptr;
  IModelProtocol* protocol = nullptr;
  ASSERT_TRUE(createModelInfo(info, memApi));
  ASSERT_TRUE(createModelProtocol(protocol, memApi));
  uint16_t vendor = 0, product = 0;
  EXPECT_TRUE(info->GetProductID(&vendor, &product, 0));
  EXPECT_EQ(vendor, DEVICE_TEST_VENDOR_ID);
  EXPECT_EQ(product, DEVICE_TEST_QK10_PRODUCT_ID);

  // Asked through IUnknown, the same object comes back under an equal pointer. It is given back by
  // a deleteMemAPI of its own, and memApi still needs its own call at the end.
  IMemAPI* again = nullptr;
  ASSERT_TRUE(createMemAPI(&again, static_cast<IUnknown*>(memApi)));
  EXPECT_EQ(again, memApi);
  EXPECT_TRUE(deleteMemAPI(again));
  EXPECT_EQ(again, nullptr);

  // The two objects made from memApi go first and memApi last, the reverse of their creation. Each
  // delete also sets the caller's pointer to null.
  EXPECT_TRUE(deleteModelProtocol(protocol));
  EXPECT_EQ(protocol, nullptr);
  EXPECT_TRUE(deleteModelInfo(info));
  EXPECT_EQ(info, nullptr);
  EXPECT_TRUE(deleteMemAPI(memApi));
  EXPECT_EQ(memApi, nullptr);
}

TEST(ModelInterfaces, FailuresAnswerFalse) {
  // Starts as a non-null value that must not be used, so the null check shows that a failed create
  // writes its output.
  IMemAPI* memApi = reinterpret_cast<IMemAPI*>(1);
  EXPECT_FALSE(createMemAPI(&memApi, V_GUID::fromString("5C1A0A52-6B36-4C39-9F0C-0D1D6E0E2A11")));
  EXPECT_EQ(memApi, nullptr);
  // The factory is the one that works in the test above; only the null output pointer makes this
  // call fail.
  EXPECT_FALSE(createMemAPI(nullptr, factoryOf("MemAPI_QK10.plugin")));
  EXPECT_FALSE(createMemAPI(&memApi, static_cast<IUnknown*>(nullptr)));
  IModelInfo* info = nullptr;
  IModelProtocol* protocol = nullptr;
  EXPECT_FALSE(createModelInfo(info, nullptr));
  EXPECT_FALSE(createModelProtocol(protocol, nullptr));
  EXPECT_FALSE(deleteModelInfo(info));
  EXPECT_FALSE(deleteModelProtocol(protocol));
  IMemAPI* none = nullptr;
  EXPECT_FALSE(deleteMemAPI(none));
}

using MainBundleModels = ModelFixture;

TEST_P(MainBundleModels, TheFactoryMakesEachModelFromTheApplicationsPlugIns) {
  EXPECT_EQ(index, 0);
  uint16_t vendor = 0, product = 0;
  EXPECT_TRUE(info->GetProductID(&vendor, &product, 0));
  EXPECT_EQ(vendor, DEVICE_TEST_VENDOR_ID);
  EXPECT_EQ(product, GetParam().product);
}

INSTANTIATE_TEST_SUITE_P(Models, MainBundleModels, testing::ValuesIn(kModels), modelName);

TEST(MainBundleModels, ThePlugInNestedInAnotherBundleIsConsidered) {
  MemAPIFactory factory(nullptr);
  int index = -1;
  // It declares the ids but names a factory that nobody registered.
  EXPECT_EQ(factory.create(1, 2, index), nullptr);
  // The index is set although nothing was made: the ids matched the second entry of the plug-in's
  // list. A null result with an index of 0 or more therefore means "declared but not made", and -1
  // means that no plug-in declared the ids.
  EXPECT_EQ(index, 1);
}

TEST(MainBundleModels, UnknownIdsMakeNothing) {
  MemAPIFactory factory("");
  int index = -1;
  // The vendor is the one the model plug-ins report, so a match on the vendor alone is not enough.
  EXPECT_EQ(factory.create(DEVICE_TEST_VENDOR_ID, 0x7777, index), nullptr);
  EXPECT_EQ(index, -1);
}

}  // namespace
