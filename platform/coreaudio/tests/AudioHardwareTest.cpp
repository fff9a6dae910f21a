// The HAL client calls over devices published straight into the registry.

#include <CFTestSupport.h>
#include <gtest/gtest.h>

#include <vector>

#include "PublishedDevice.h"

namespace {

// A failed read returns null, since name starts that way. After a successful one the caller owns a
// reference and must release it.
CFStringRef readName(AudioObjectID id, OSStatus* status, UInt32* size = nullptr) {
  CFStringRef name = nullptr;
  UInt32 room = sizeof name;
  *status = AudioObjectGetPropertyData(id, &kNameAddress, 0, nullptr, &room, &name);
  if (size != nullptr) *size = room;
  return name;
}

std::vector<AudioObjectID> publishedDevices() {
  UInt32 size = 0;
  EXPECT_EQ(
      AudioObjectGetPropertyDataSize(kAudioObjectSystemObject, &kDevicesAddress, 0, nullptr, &size),
      kAudioHardwareNoError);
  // The spare element gives data() a real address even when no device is published, since a null
  // buffer is refused. size still passes the exact byte count, and the resize below drops the
  // spare.
  std::vector<AudioObjectID> ids(size / sizeof(AudioObjectID) + 1);
  EXPECT_EQ(AudioObjectGetPropertyData(kAudioObjectSystemObject, &kDevicesAddress, 0, nullptr,
                                       &size, ids.data()),
            kAudioHardwareNoError);
  ids.resize(size / sizeof(AudioObjectID));
  return ids;
}

TEST(AudioHardware, NameIsHandedOutRetained) {
  auto name = makeString("Quenhardt TK9X");
  PublishedDevice device(name.get());
  // Counted after publishing, so the references the device holds are already included and the one
  // extra found below belongs to the reader.
  const CFIndex before = CFGetRetainCount(name.get());

  OSStatus status;
  UInt32 size = 0;
  Owned<CFStringRef> read(readName(device.id(), &status, &size));
  EXPECT_EQ(status, kAudioHardwareNoError);
  EXPECT_EQ(size, sizeof(CFStringRef));
  EXPECT_EQ(utf8(read.get()), "Quenhardt TK9X");
  EXPECT_EQ(CFGetRetainCount(name.get()), before + 1);
  EXPECT_TRUE(AudioObjectHasProperty(device.id(), &kNameAddress));

  UInt32 dataSize = 0;
  EXPECT_EQ(AudioObjectGetPropertyDataSize(device.id(), &kNameAddress, 0, nullptr, &dataSize),
            kAudioHardwareNoError);
  EXPECT_EQ(dataSize, sizeof(CFStringRef));
}

TEST(AudioHardware, BytesAreCopiedWhole) {
  PublishedDevice device;
  // The table uses the selector only as a key, so bytes can be published under it with no other
  // setup.
  const AudioObjectPropertyAddress address = {0x72617465, kAudioObjectPropertyScopeGlobal, 0};
  const Float64 rate = 48000;
  device.properties().setBytes(address, &rate, sizeof rate);

  Float64 read = 0;
  UInt32 size = sizeof read;
  EXPECT_EQ(AudioObjectGetPropertyData(device.id(), &address, 0, nullptr, &size, &read),
            kAudioHardwareNoError);
  EXPECT_EQ(size, sizeof read);
  EXPECT_EQ(read, 48000);

  // The device itself stays published; only this address stops being answered.
  device.properties().removeProperty(address);
  EXPECT_FALSE(AudioObjectHasProperty(device.id(), &address));
}

// Each case spoils one argument of an otherwise good name read, so the status it gets can be put
// down to that argument alone.
TEST(AudioHardware, FailedReadsLeaveTheBufferAlone) {
  PublishedDevice device(CFSTR("Quenhardt LM2"));
  const AudioObjectPropertyAddress inputScope = {kAudioObjectPropertyName, 0x696E7074, 0};
  const AudioObjectPropertyAddress unknownSelector = {0x78787878, kAudioObjectPropertyScopeGlobal,
                                                      0};
  struct Case {
    const char* what;
    AudioObjectID id;
    const AudioObjectPropertyAddress* address;
    // Bytes offered for the name. A reference takes 8 on a 64-bit platform, so 7 is one short.
    UInt32 room;
    // When false, a null pointer is passed instead of the size; withData does the same for the
    // buffer.
    bool withSize;
    bool withData;
    OSStatus expected;
  };
  const Case cases[] = {
      {"unknown object", device.id() + 1000, &kNameAddress, 8, true, true,
       kAudioHardwareBadObjectError},
      {"object 0", kAudioObjectUnknown, &kNameAddress, 8, true, true, kAudioHardwareBadObjectError},
      {"other scope", device.id(), &inputScope, 8, true, true, kAudioHardwareUnknownPropertyError},
      {"unknown selector", device.id(), &unknownSelector, 8, true, true,
       kAudioHardwareUnknownPropertyError},
      {"room too small", device.id(), &kNameAddress, 7, true, true,
       kAudioHardwareBadPropertySizeError},
      {"no address", device.id(), nullptr, 8, true, true, kAudioHardwareIllegalOperationError},
      {"no size", device.id(), &kNameAddress, 8, false, true, kAudioHardwareIllegalOperationError},
      {"no buffer", device.id(), &kNameAddress, 8, true, false,
       kAudioHardwareIllegalOperationError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A marker that is never dereferenced. Starting from null would hide a call that clears the
    // buffer when it fails.
    void* buffer = reinterpret_cast<void*>(0x1234);
    UInt32 size = c.room;
    EXPECT_EQ(AudioObjectGetPropertyData(c.id, c.address, 0, nullptr, c.withSize ? &size : nullptr,
                                         c.withData ? &buffer : nullptr),
              c.expected);
    EXPECT_EQ(buffer, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(size, c.room);
  }
}

TEST(AudioHardware, SystemObjectListsDevicesInPublishOrder) {
  // The registry may already hold other devices, so the expected lists are built on what is there
  // at the start.
  const std::vector<AudioObjectID> before = publishedDevices();
  // Held by pointer so that it can be unpublished while second, published after it, stays.
  auto first = std::make_unique<PublishedDevice>();
  PublishedDevice second;
  std::vector<AudioObjectID> expected = before;
  expected.push_back(first->id());
  expected.push_back(second.id());
  EXPECT_EQ(publishedDevices(), expected);

  // Only whole ids fit.
  AudioObjectID ids[2] = {0, 0};
  // That is 7 bytes: one 4-byte id fits, the 3 left over are not used, and size comes back as 4.
  // Unlike a name, a list that does not fit is cut short instead of refused.
  UInt32 size = sizeof(AudioObjectID) + 3;
  EXPECT_EQ(AudioObjectGetPropertyData(kAudioObjectSystemObject, &kDevicesAddress, 0, nullptr,
                                       &size, ids),
            kAudioHardwareNoError);
  EXPECT_EQ(size, sizeof(AudioObjectID));
  EXPECT_EQ(ids[0], expected[0]);
  EXPECT_EQ(ids[1], 0u);

  const AudioObjectID gone = first->id();
  first.reset();
  // The two new ids stand at the end in publish order, so the last but one is first's.
  expected.erase(expected.end() - 2);
  EXPECT_EQ(publishedDevices(), expected);
  OSStatus status;
  EXPECT_EQ(readName(gone, &status), nullptr);
  EXPECT_EQ(status, kAudioHardwareBadObjectError);
  // The device's destructor has already unpublished this id, so a second attempt finds nothing.
  EXPECT_FALSE(PublishedDevice::registry().unpublish(gone));
}

TEST(AudioHardware, IdsAreNeverReused) {
  AudioObjectID last;
  {
    PublishedDevice device;
    last = device.id();
    // Device ids lie above the system object's, so the two cannot be confused.
    EXPECT_GT(last, AudioObjectID(kAudioObjectSystemObject));
  }
  // Published after the earlier device is gone, so a registry that handed out freed ids again
  // would be caught here.
  PublishedDevice next;
  EXPECT_GT(next.id(), last);
}

TEST(AudioHardware, ProviderOutlivesUnpublishWhileHeld) {
  auto object = std::make_shared<platform::coreaudio::PublishedAudioObject>();
  object->setObject(kNameAddress, CFSTR("Quenhardt TK5X"));
  const AudioObjectID id = PublishedDevice::registry().publishDevice(object);
  std::weak_ptr<platform::coreaudio::PublishedAudioObject> watch = object;
  // With the test's own reference dropped, only the registry can be keeping the provider alive.
  // watch then shows that it does so until unpublish, and lets go at that point.
  object.reset();
  EXPECT_FALSE(watch.expired());
  EXPECT_TRUE(PublishedDevice::registry().unpublish(id));
  EXPECT_TRUE(watch.expired());
}

}  // namespace
