// The bundle as a client meets it: its exports, its factory and type, the
// library object's interfaces and the component count.

#include <dlfcn.h>

#include <cstring>

#include "BulkTestRig.h"

namespace bulktest {
namespace {

using Factory = void* (*)(CFAllocatorRef, CFUUIDRef);

class FactoryTest : public BulkTest {
 protected:
  void SetUp() override {
    BulkTest::SetUp();
    // RTLD_NOLOAD yields a handle only for an image already loaded when BulkTest::SetUp returns,
    // so the symbols looked up below come from that loaded copy. A null handle ends the test here.
    handle = dlopen(USBBULK_BUNDLE_DIR "/Contents/MacOS/VelmorQuenhardtUSBBulk",
                    RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
  }
  void TearDown() override {
    // A successful dlopen takes a reference on the image even with RTLD_NOLOAD, and it is given
    // back here. The handle is still null if SetUp failed.
    if (handle != nullptr) dlclose(handle);
    BulkTest::TearDown();
  }
  void* handle = nullptr;
};

TEST_F(FactoryTest, ExportsTheFactoryTheCountersAndTheFieldFormIdentifier) {
  for (const char* name : {"MyFactoryFunction", "g_cComponents", "g_cServerLocks"}) {
    EXPECT_NE(dlsym(handle, name), nullptr) << name;
  }
  EXPECT_EQ(dlsym(handle, "_ZN8CUSBBulk13Init_CUSBBulkEv"), nullptr);
  const auto* guid = static_cast<const uint8_t*>(dlsym(handle, "_ZN8CUSBBulk4guidE"));
  ASSERT_NE(guid, nullptr);
  // memcmp holds the exported identifier to exactly this byte order in memory; the same identifier
  // with its fields stored the other way round would fail.
  const uint8_t fields[16] = {0xD1, 0xF5, 0x9C, 0x90, 0x3F, 0x59, 0x19, 0x49,
                              0xA9, 0xEA, 0x9B, 0x4E, 0x1C, 0x0A, 0x9D, 0x84};
  EXPECT_EQ(std::memcmp(guid, fields, sizeof fields), 0);
}

TEST_F(FactoryTest, FactoryAnswersOnlyTheBulkTypeAndCountsItsObject) {
  auto factory = reinterpret_cast<Factory>(dlsym(handle, "MyFactoryFunction"));
  auto* components = static_cast<int32_t*>(dlsym(handle, "g_cComponents"));
  ASSERT_NE(factory, nullptr);
  ASSERT_NE(components, nullptr);
  CFUUIDRef other = IID_IUsbBulkDev.createCFUUID();
  EXPECT_EQ(factory(kCFAllocatorDefault, other), nullptr);
  CFRelease(other);

  IUsbBulk* bulk = library();
  ASSERT_NE(bulk, nullptr);
  EXPECT_EQ(*components, 1);
  LPVOID answer = nullptr;
  ASSERT_EQ(bulk->QueryInterface(IID_IUnknown.cfBytes(), &answer), S_OK);
  EXPECT_EQ(answer, static_cast<IUnknown*>(bulk));
  static_cast<IUnknown*>(answer)->Release();
  // Starts non-null, so the null check after the refused query proves that QueryInterface cleared
  // it.
  answer = this;
  EXPECT_EQ(bulk->QueryInterface(IID_IUsbBulkPort.cfBytes(), &answer), E_NOINTERFACE);
  EXPECT_EQ(answer, nullptr);
  // The reference from the IID_IUnknown query is already given back, so this release takes the
  // component count from 1 to 0.
  releaseLibrary();
  EXPECT_EQ(*components, 0);
}

TEST_F(FactoryTest, DeviceObjectAnswersForTheLibraryItBelongsTo) {
  writeModels({model(0x0240)});
  plug(profile(0x0240));
  IUsbBulkDev* device = openDev(0);
  ASSERT_NE(device, nullptr);
  LPVOID answer = nullptr;
  // Its query is delegated to the library object.
  ASSERT_EQ(device->QueryInterface(IID_IUsbBulk.cfBytes(), &answer), S_OK);
  EXPECT_EQ(answer, static_cast<void*>(library()));
  static_cast<IUnknown*>(answer)->Release();
  device->Release();
}

TEST_F(FactoryTest, HoldsOneIOUSBLibInstanceReleasedThroughItsCTable) {
  CFUUIDRef usbLib = V_GUID::fromString("4547A8AA-9EF3-11D4-A9BD-000A27052861").createCFUUID();
  ASSERT_NE(library(), nullptr);
  EXPECT_EQ(CFPlugInGetInstanceCountForFactory(usbLib), 1);
  // The plug-in instance lives as long as the library object: CFPlugIn counts 1 for this factory
  // until here and 0 straight after.
  releaseLibrary();
  EXPECT_EQ(CFPlugInGetInstanceCountForFactory(usbLib), 0);
  CFRelease(usbLib);
}

}  // namespace
}  // namespace bulktest
