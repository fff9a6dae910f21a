// Settable properties of a test device and of the system object, and the
// system object's lookup of a device by its UID.

#include <CFTestSupport.h>
#include <gtest/gtest.h>

#include "PublishedDevice.h"

namespace {

// The scope is part of the key: the same selector in the output scope is a different property, one
// that the refusal test below expects to be unknown.
constexpr AudioObjectPropertyAddress kInputFormat = {kAudioDevicePropertyStreamFormat,
                                                     kAudioDevicePropertyScopeInput,
                                                     kAudioObjectPropertyElementMain};
constexpr AudioObjectPropertyAddress kUIDAddress = {kAudioDevicePropertyDeviceUID,
                                                    kAudioObjectPropertyScopeGlobal,
                                                    kAudioObjectPropertyElementMain};
// A lookup disguised as a read: the qualifier carries the address of a CFStringRef and the data
// returned is an AudioObjectID.
constexpr AudioObjectPropertyAddress kTranslateUID = {kAudioHardwarePropertyTranslateUIDToDevice,
                                                      kAudioObjectPropertyScopeGlobal,
                                                      kAudioObjectPropertyElementMain};
constexpr AudioObjectPropertyAddress kRunLoop = {kAudioHardwarePropertyRunLoop,
                                                 kAudioObjectPropertyScopeGlobal,
                                                 kAudioObjectPropertyElementMain};

// Packed 24-bit samples take 3 bytes, so 8 channels make 24 bytes per frame, and with one frame
// per packet also 24 bytes per packet.
constexpr AudioStreamBasicDescription kNonMixable = {
    48000,
    kAudioFormatLinearPCM,
    kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonMixable,
    24,
    1,
    24,
    8,
    24,
    0};

// A device with an input format and a name; the format is settable.
class SettableDevice : public ::testing::Test {
 protected:
  // The name is left without setSettable, and the tests below count on it being refused as not
  // settable.
  SettableDevice() : device(CFSTR("Quenhardt TK9X")) {
    device.properties().setBytes(kInputFormat, &kNonMixable, sizeof kNonMixable);
    device.properties().setSettable(kInputFormat, true);
  }

  // Reads through the public call each time, so the checks see what the device holds and not a
  // copy kept by the test. If the read fails, the zeroed format comes back and the failure is
  // already recorded.
  AudioStreamBasicDescription inputFormat() {
    AudioStreamBasicDescription format{};
    UInt32 size = sizeof format;
    EXPECT_EQ(AudioObjectGetPropertyData(device.id(), &kInputFormat, 0, nullptr, &size, &format),
              kAudioHardwareNoError);
    return format;
  }

  PublishedDevice device;
};

TEST_F(SettableDevice, AFormatIsSetAndReadBack) {
  Boolean settable = false;
  EXPECT_EQ(AudioObjectIsPropertySettable(device.id(), &kInputFormat, &settable),
            kAudioHardwareNoError);
  EXPECT_TRUE(settable);

  AudioStreamBasicDescription mixable = kNonMixable;
  // Only the flags differ from kNonMixable. Float is 1 and packed is 8, which gives the 9 checked
  // below. The channel count of 8 shows that the rest of the structure was stored with them.
  mixable.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked;
  EXPECT_EQ(
      AudioObjectSetPropertyData(device.id(), &kInputFormat, 0, nullptr, sizeof mixable, &mixable),
      kAudioHardwareNoError);
  EXPECT_EQ(inputFormat().mFormatFlags, 9u);
  EXPECT_EQ(inputFormat().mChannelsPerFrame, 8u);
}

TEST_F(SettableDevice, RefusedSetsLeaveTheValueAlone) {
  const AudioObjectPropertyAddress outputFormat = {kAudioDevicePropertyStreamFormat,
                                                   kAudioDevicePropertyScopeOutput, 0};
  // Its rate of 44100 differs from the 48000 the device starts with, so a set that went through by
  // mistake would show in the check after the case.
  const AudioStreamBasicDescription other = {44100, kAudioFormatLinearPCM, 9, 8, 1, 8, 2, 32, 0};
  struct Case {
    const char* what;
    AudioObjectID id;
    const AudioObjectPropertyAddress* address;
    // The right size for the format is 40 bytes: a Float64 of 8 and eight UInt32 fields of 4. The
    // cases with 39 and 41 miss it by one on either side.
    UInt32 size;
    const void* data;
    OSStatus expected;
  };
  // Each case spoils one thing and leaves the others valid, so the expected error has a single
  // cause. The case that is not settable passes 8 bytes which are no string reference, so it must
  // be refused before they are used as one.
  const Case cases[] = {
      {"unknown object", device.id() + 1000, &kInputFormat, 40, &other,
       kAudioHardwareBadObjectError},
      {"unknown property", device.id(), &outputFormat, 40, &other,
       kAudioHardwareUnknownPropertyError},
      {"not settable", device.id(), &kNameAddress, 8, &other,
       kAudioHardwareUnsupportedOperationError},
      {"too short", device.id(), &kInputFormat, 39, &other, kAudioHardwareBadPropertySizeError},
      {"too long", device.id(), &kInputFormat, 41, &other, kAudioHardwareBadPropertySizeError},
      {"no address", device.id(), nullptr, 40, &other, kAudioHardwareIllegalOperationError},
      {"no data", device.id(), &kInputFormat, 40, nullptr, kAudioHardwareIllegalOperationError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AudioObjectSetPropertyData(c.id, c.address, 0, nullptr, c.size, c.data), c.expected);
    // Checked inside the loop, so that the trace names the case that changed the value.
    EXPECT_EQ(inputFormat().mSampleRate, 48000);
  }
  OSStatus status;
  UInt32 size = 8;
  CFStringRef name = nullptr;
  // One case aimed at the name, which the loop does not read back.
  status = AudioObjectGetPropertyData(device.id(), &kNameAddress, 0, nullptr, &size, &name);
  EXPECT_EQ(status, kAudioHardwareNoError);
  EXPECT_EQ(utf8(name), "Quenhardt TK9X");
  CFRelease(name);
}

TEST_F(SettableDevice, SettableIsAskedOfKnownProperties) {
  // Starts as true, so the false expected below must have been written by the call.
  Boolean settable = true;
  EXPECT_EQ(AudioObjectIsPropertySettable(device.id(), &kNameAddress, &settable),
            kAudioHardwareNoError);
  EXPECT_FALSE(settable);
  const AudioObjectPropertyAddress unknown = {0x78787878, kAudioObjectPropertyScopeGlobal, 0};
  EXPECT_EQ(AudioObjectIsPropertySettable(device.id(), &unknown, &settable),
            kAudioHardwareUnknownPropertyError);
  EXPECT_EQ(AudioObjectIsPropertySettable(device.id() + 1000, &kNameAddress, &settable),
            kAudioHardwareBadObjectError);
  EXPECT_EQ(AudioObjectIsPropertySettable(device.id(), &kNameAddress, nullptr),
            kAudioHardwareIllegalOperationError);
  EXPECT_EQ(AudioObjectIsPropertySettable(device.id(), nullptr, &settable),
            kAudioHardwareIllegalOperationError);
}

TEST_F(SettableDevice, ASettableObjectTakesAReferenceToTheNewValue) {
  // The fixture leaves the name unsettable, so it is switched on here; the rest of the test means
  // nothing if that fails.
  ASSERT_TRUE(device.properties().setSettable(kNameAddress, true));
  auto name = makeString("Quenhardt TK9X:ASIO");
  // The counts are compared with this starting value, because the absolute number is not something
  // the test controls. Setting must add one reference, the property's own, and removing the
  // property must give it back.
  const CFIndex before = CFGetRetainCount(name.get());
  CFStringRef value = name.get();
  EXPECT_EQ(
      AudioObjectSetPropertyData(device.id(), &kNameAddress, 0, nullptr, sizeof value, &value),
      kAudioHardwareNoError);
  EXPECT_EQ(CFGetRetainCount(name.get()), before + 1);
  device.properties().removeProperty(kNameAddress);
  EXPECT_EQ(CFGetRetainCount(name.get()), before);
}

// Asks the system object for the device with this UID. The ID starts as 0xDEAD, so a result of
// kAudioObjectUnknown proves that the call wrote it and did not just leave it alone. The size is
// checked here for found and missing devices alike.
AudioObjectID translate(CFStringRef uid, OSStatus* status = nullptr) {
  AudioObjectID id = 0xDEAD;
  UInt32 size = sizeof id;
  const OSStatus result = AudioObjectGetPropertyData(kAudioObjectSystemObject, &kTranslateUID,
                                                     sizeof uid, &uid, &size, &id);
  if (status != nullptr) *status = result;
  EXPECT_EQ(size, sizeof id);
  return id;
}

// The device is published by its member's constructor before the body sets the UID.
struct DeviceWithUID {
  explicit DeviceWithUID(CFStringRef uid) { device.properties().setObject(kUIDAddress, uid); }
  PublishedDevice device;
};

TEST(TranslateUID, FindsTheDeviceByAskingEachForItsUID) {
  // This UID is the beginning of the one on asio, and this device is published first. A search
  // that accepted a matching prefix could return the wrong one of the two, so the whole text has
  // to be equal.
  DeviceWithUID withoutSuffix(CFSTR("VelmorUSBAudioEngine2:0499:1234:0100:TK9X:L-14200000"));
  // One device lacks the UID property and the next has it with a null value. The search must pass
  // over both without failing.
  PublishedDevice noUID;
  PublishedDevice nullUID;
  nullUID.properties().setObject(kUIDAddress, nullptr);
  DeviceWithUID asio(CFSTR("VelmorUSBAudioEngine2:0499:1234:0100:TK9X:L-14200000:ASIO"));

  auto wanted = makeString("VelmorUSBAudioEngine2:0499:1234:0100:TK9X:L-14200000:ASIO");
  OSStatus status;
  EXPECT_EQ(translate(wanted.get(), &status), asio.device.id());
  EXPECT_EQ(status, kAudioHardwareNoError);
  EXPECT_EQ(translate(CFSTR("VelmorUSBAudioEngine2:0499:1234:0100:TK9X:L-14200000")),
            withoutSuffix.device.id());
  EXPECT_EQ(translate(CFSTR("VelmorUSBAudioEngine2:0499:1234:0100:TK9X:L-14200000:SS")),
            AudioObjectID(kAudioObjectUnknown));
  // The qualifier is present here but holds a null string. It must not match nullUID, whose UID is
  // null too. A missing qualifier is another matter, and SizesAreChecked expects an error for it.
  EXPECT_EQ(translate(nullptr), AudioObjectID(kAudioObjectUnknown));
  // A qualifier that is not a string finds nothing.
  auto number = makeInt(7);
  EXPECT_EQ(translate(reinterpret_cast<CFStringRef>(number.get())),
            AudioObjectID(kAudioObjectUnknown));

  // The ID is saved and the device unpublished by hand; the destructor of asio will unpublish it
  // once more. The shorter UID is still published at this point and must not be found in its
  // place.
  const AudioObjectID gone = asio.device.id();
  EXPECT_TRUE(PublishedDevice::registry().unpublish(gone));
  EXPECT_EQ(translate(wanted.get()), AudioObjectID(kAudioObjectUnknown));
}

TEST(TranslateUID, SizesAreChecked) {
  DeviceWithUID device(CFSTR("VelmorUSBAudioEngine2:0499:1234:0100:TK9X:L-14200000"));
  CFStringRef uid = CFSTR("VelmorUSBAudioEngine2:0499:1234:0100:TK9X:L-14200000");
  AudioObjectID id = 0xDEAD;
  UInt32 size = sizeof id;
  EXPECT_EQ(AudioObjectGetPropertyData(kAudioObjectSystemObject, &kTranslateUID, sizeof uid - 1,
                                       &uid, &size, &id),
            kAudioHardwareBadPropertySizeError);
  // Set again before each call because size is both input and output.
  size = sizeof id - 1;
  EXPECT_EQ(AudioObjectGetPropertyData(kAudioObjectSystemObject, &kTranslateUID, sizeof uid, &uid,
                                       &size, &id),
            kAudioHardwareBadPropertySizeError);
  size = sizeof id;
  EXPECT_EQ(AudioObjectGetPropertyData(kAudioObjectSystemObject, &kTranslateUID, sizeof uid,
                                       nullptr, &size, &id),
            kAudioHardwareIllegalOperationError);
  // None of the three refused calls may have touched the output.
  EXPECT_EQ(id, 0xDEADu);
  // The size query takes the qualifier as well, and answers with the size of one ID.
  EXPECT_EQ(AudioObjectGetPropertyDataSize(kAudioObjectSystemObject, &kTranslateUID, sizeof uid,
                                           &uid, &size),
            kAudioHardwareNoError);
  EXPECT_EQ(size, sizeof(AudioObjectID));
  Boolean settable = true;
  EXPECT_EQ(AudioObjectIsPropertySettable(kAudioObjectSystemObject, &kTranslateUID, &settable),
            kAudioHardwareNoError);
  EXPECT_FALSE(settable);
}

TEST(SystemRunLoop, OnlyNullCanBeSet) {
  Boolean settable = false;
  EXPECT_EQ(AudioObjectIsPropertySettable(kAudioObjectSystemObject, &kRunLoop, &settable),
            kAudioHardwareNoError);
  EXPECT_TRUE(settable);

  // What is passed is the address of a null pointer, so the data argument itself is not null and
  // the call is not refused for lacking data.
  CFRunLoopRef none = nullptr;
  EXPECT_EQ(AudioObjectSetPropertyData(kAudioObjectSystemObject, &kRunLoop, 0, nullptr, sizeof none,
                                       &none),
            kAudioHardwareNoError);
  // A real run loop is refused although the property says it is settable: the answer depends on
  // the value, not on the property.
  CFRunLoopRef main = CFRunLoopGetMain();
  EXPECT_EQ(AudioObjectSetPropertyData(kAudioObjectSystemObject, &kRunLoop, 0, nullptr, sizeof main,
                                       &main),
            kAudioHardwareUnsupportedOperationError);
  // The value is null and would be accepted, but 4 bytes is not the size of a pointer here, so the
  // size has to be checked as well.
  EXPECT_EQ(AudioObjectSetPropertyData(kAudioObjectSystemObject, &kRunLoop, 0, nullptr, 4, &none),
            kAudioHardwareBadPropertySizeError);

  // Starts as a real run loop, so the null read back must come from the call. It also shows that
  // the refused set above left nothing behind.
  CFRunLoopRef read = main;
  UInt32 size = sizeof read;
  EXPECT_EQ(
      AudioObjectGetPropertyData(kAudioObjectSystemObject, &kRunLoop, 0, nullptr, &size, &read),
      kAudioHardwareNoError);
  EXPECT_EQ(read, nullptr);
  EXPECT_EQ(size, sizeof read);
}

TEST(SystemRunLoop, TheDeviceListIsNotSettable) {
  // Four bytes is a proper size for a list of one ID, so the refusal is about the property and not
  // the size.
  AudioObjectID ids[1] = {0};
  EXPECT_EQ(AudioObjectSetPropertyData(kAudioObjectSystemObject, &kDevicesAddress, 0, nullptr,
                                       sizeof ids, ids),
            kAudioHardwareUnsupportedOperationError);
}

}  // namespace
