// The four properties every object answers, through the driver interface,
// and HasProperty's answer on every failure.
#include <CAException.h>
#include <gtest/gtest.h>

#include "TestObjects.h"
#include "VQUSBAudioDriverInterface.h"
#include "VQUSBAudioObjectMap.h"

using namespace halplugin_test;

namespace {

// Each test gets a fresh object ID with a TestDevice mapped under it, so most calls go through the
// driver interface by ID, as a host makes them, and not through the device pointer.
class ObjectPropertiesTest : public testing::Test {
 protected:
  void SetUp() override {
    driver = static_cast<AudioServerPlugInDriverRef>(
        VQUSBAudio_Create(kCFAllocatorDefault, kAudioServerPlugInTypeUUID));
    id = VQUSBAudioObjectMap::GetNextObjectID();
    device = new TestDevice(id);
    // A fatal failure here skips the test body, but googletest still runs TearDown.
    ASSERT_TRUE(VQUSBAudioObjectMap::MapObject(id, device));
  }
  void TearDown() override {
    VQUSBAudioObjectMap::ReleaseObject(device);
    // Draining comes after the release, so that anything the release leaves on the global serial
    // queue runs before the next test starts.
    DrainGlobalSerialQueue();
  }
  static AudioObjectPropertyAddress At(AudioObjectPropertySelector selector,
                                       AudioObjectPropertyScope scope = 0x676C6F62,
                                       AudioObjectPropertyElement element = 0) {
    return {selector, scope, element};
  }

  AudioServerPlugInDriverRef driver = nullptr;
  AudioObjectID id = 0;
  TestDevice* device = nullptr;
};

// Three selectors in three scopes, with element 3 instead of the usual 0: the answers must depend
// on the selector alone.
TEST_F(ObjectPropertiesTest, BaseProperties_AnyScopeAndElement) {
  struct Row {
    AudioObjectPropertySelector selector;
    UInt32 value;
  };
  const Row rows[] = {{kAudioObjectPropertyBaseClass, kAudioObjectClassID},
                      {kAudioObjectPropertyClass, kAudioDeviceClassID},
                      {kAudioObjectPropertyOwner, kAudioObjectPlugInObject}};
  const AudioObjectPropertyScope scopes[] = {kAudioObjectPropertyScopeGlobal,
                                             kAudioObjectPropertyScopeInput,
                                             kAudioObjectPropertyScopeOutput};
  for (const Row& row : rows) {
    for (AudioObjectPropertyScope scope : scopes) {
      AudioObjectPropertyAddress address = At(row.selector, scope, 3);
      EXPECT_TRUE((*driver)->HasProperty(driver, id, 0, &address));
      // Starts as true, so a call that reports success without writing the answer fails the next
      // check.
      Boolean settable = true;
      EXPECT_EQ((*driver)->IsPropertySettable(driver, id, 0, &address, &settable), 0);
      EXPECT_FALSE(settable);
      UInt32 size = 0;
      EXPECT_EQ((*driver)->GetPropertyDataSize(driver, id, 0, &address, 0, nullptr, &size), 0);
      EXPECT_EQ(size, 4u);
      // The expected values are all nonzero, so a value left unwritten cannot pass.
      UInt32 value = 0;
      EXPECT_EQ((*driver)->GetPropertyData(driver, id, 0, &address, 0, nullptr, 4, &size, &value),
                0);
      EXPECT_EQ(value, row.value);
      // The four properties can be read but not set. Through the interface the refusal is
      // "unsupported operation", unlike the "unknown property" that the base object throws when it
      // is called directly further down.
      UInt32 data = 1;
      EXPECT_EQ((*driver)->SetPropertyData(driver, id, 0, &address, 0, nullptr, 4, &data),
                kAudioHardwareUnsupportedOperationError);
    }
  }
}

// The class takes four bytes, so three is one short. The marks 77 and 0xAA must survive: a refused
// read writes neither the size nor a part of the value.
TEST_F(ObjectPropertiesTest, ClassWithAThreeByteBuffer_IsBadSize) {
  AudioObjectPropertyAddress address = At(kAudioObjectPropertyClass);
  UInt8 buffer[3] = {0xAA, 0xAA, 0xAA};
  UInt32 size = 77;
  EXPECT_EQ((*driver)->GetPropertyData(driver, id, 0, &address, 0, nullptr, 3, &size, buffer),
            kAudioHardwareBadPropertySizeError);
  EXPECT_EQ(size, 77u);
  EXPECT_EQ(buffer[0], 0xAA);
}

TEST_F(ObjectPropertiesTest, OwnedObjectsOfTheBase_AreNone) {
  AudioObjectPropertyAddress address = At(kAudioObjectPropertyOwnedObjects);
  UInt32 size = 77;
  EXPECT_EQ((*driver)->GetPropertyDataSize(driver, id, 0, &address, 0, nullptr, &size), 0);
  EXPECT_EQ(size, 0u);
  // No room, room for one ID and the full 64 bytes of the buffer all succeed with size 0. An empty
  // list is not an error, even with a zero-byte buffer.
  for (UInt32 room : {0u, 4u, 64u}) {
    UInt32 buffer[16] = {};
    // Reset on each pass, so that the 0 has to come from this call and not from the one before.
    size = 77;
    EXPECT_EQ((*driver)->GetPropertyData(driver, id, 0, &address, 0, nullptr, room, &size, buffer),
              0);
    EXPECT_EQ(size, 0u);
  }
}

TEST_F(ObjectPropertiesTest, BaseSetPropertyData_IsUnknownForEverySelector) {
  // Called directly and not mapped here, so the test sees the CAException itself. Sharing the ID
  // with the mapped device does not matter for that.
  VQUSBAudioObject base(id, kAudioObjectClassID, kAudioObjectClassID, 0);
  // The casts give the braced list a single element type, without which the range-for could not
  // deduce it.
  for (AudioObjectPropertySelector selector :
       {UInt32(kAudioObjectPropertyClass), UInt32(kAudioObjectPropertyOwnedObjects), kSettable}) {
    AudioObjectPropertyAddress address = At(selector);
    UInt32 data = 0;
    try {
      base.SetPropertyData(id, 0, address, 0, nullptr, 4, &data);
      // Reached only if nothing was thrown. The failure is not fatal, so the remaining selectors
      // are still tried.
      ADD_FAILURE() << "no status for " << selector;
    } catch (const CAException& exception) {
      EXPECT_EQ(exception.GetError(), kAudioHardwareUnknownPropertyError);
    }
  }
}

TEST_F(ObjectPropertiesTest, HasProperty_FalseOnEveryFailure) {
  AudioObjectPropertyAddress known = At(kAudioObjectPropertyClass);
  AudioObjectPropertyAddress unknown = At(0x6E6F6E65);
  int foreign = 0;
  // Only the driver argument is foreign; the call itself still goes through the real driver's
  // function table.
  auto foreignDriver = reinterpret_cast<AudioServerPlugInDriverRef>(&foreign);
  // The control: with every argument right the answer is true, so each false below comes from the
  // one argument that was changed.
  EXPECT_TRUE((*driver)->HasProperty(driver, id, 0, &known));
  EXPECT_FALSE((*driver)->HasProperty(foreignDriver, id, 0, &known));
  EXPECT_FALSE((*driver)->HasProperty(driver, id, 0, nullptr));
  EXPECT_FALSE((*driver)->HasProperty(driver, id + 1000, 0, &known));
  EXPECT_FALSE((*driver)->HasProperty(driver, kAudioObjectUnknown, 0, &known));
  EXPECT_FALSE((*driver)->HasProperty(driver, id, 0, &unknown));
}

}  // namespace
