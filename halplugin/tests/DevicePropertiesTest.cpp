// The device's property tables over the real kernel driver: which selectors
// each of its four ids answers in which scope, the buffer rules of single
// values and lists, the values read from the kernel's registry, the
// recovery flags and model groups that change them, and the sets, which
// only ask the host for configuration changes.
#include <CAException.h>
#include <libkern/c++/OSArray.h>
#include <libkern/c++/OSDictionary.h>
#include <libkern/c++/OSNumber.h>
#include <libkern/c++/OSString.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "DeviceFixture.h"
#include "VQUSBAudioModelGroups.h"

namespace halplugin_test {
namespace {

constexpr UInt32 kGlobal = kAudioObjectPropertyScopeGlobal;
constexpr UInt32 kInput = kAudioObjectPropertyScopeInput;
constexpr UInt32 kOutput = kAudioObjectPropertyScopeOutput;
// A scope that is neither global, input nor output. The cases use it to show how the device treats
// a scope outside those three.
constexpr UInt32 kPlayThrough = 0x70747275;  // 'ptru'

// Sets a new object and gives up the creator's reference.
void put(OSDictionary* dictionary, const char* key, OSObject* object) {
  // The dictionary takes its own reference here, so the release on the next line leaves it as the
  // sole owner. The object must not be used by the caller afterwards.
  dictionary->setObject(key, object);
  object->release();
}

// The caller owns the returned array and must release it. It holds two names, so 0 and 1 are valid
// clock items and the "another clock source" case can switch between them with an XOR of 1.
OSArray* clockSourceNames() {
  OSArray* names = OSArray::withCapacity(2);
  for (const char* name : {"Internal", "Word Clock"}) {
    OSString* string = OSString::withCString(name);
    names->setObject(string);
    // The array retains each string it is given, so the creator's reference is dropped here and
    // the strings live as long as the array.
    string->release();
  }
  return names;
}

// Only reads the string and does not release it. A null reference becomes "(null)", which lets an
// expectation tell a missing string from an empty one. Strings must fit in 255 bytes of UTF-8 plus
// the terminator.
std::string Text(CFStringRef string) {
  if (!string) return "(null)";
  char buffer[256] = {};
  CFStringGetCString(string, buffer, sizeof buffer, kCFStringEncodingUTF8);
  return buffer;
}

// A test first sets up the kernel objects, then calls makeDevice() and, where it needs it,
// activate(). The helpers turn the CAException of a refused call into its status code, so both
// outcomes can be compared as plain values.
class DevicePropertiesTest : public DeviceFixture {
 protected:
  // The kernel properties are written before any test makes its device, so a device finds them
  // from the start. The base SetUp must come first, since the rest works on what the fixture
  // provides.
  void SetUp() override {
    DeviceFixture::SetUp();
    plugQK20(0);
    OSArray* names = clockSourceNames();
    driver->setProperty("clock source names", names);
    names->release();
    // The current source is 1 and not 0, so a read that never reached the kernel's registry and
    // left a zero would not pass for the right answer.
    driver->setProperty("clock source", 1u, 32);
  }

  // The status of a read into a buffer of the size, and what it wrote.
  OSStatus read(AudioObjectID id, AudioObjectPropertyAddress address, UInt32 bufferSize,
                std::vector<UInt8>& out, const void* qualifier = nullptr,
                UInt32 qualifierSize = 0) {
    // The buffer has exactly the size the device is told, and starts as zeros so that bytes the
    // device leaves alone have a known value.
    out.assign(bufferSize, 0);
    UInt32 written = 0;
    try {
      device->GetPropertyData(id, 0, address, qualifierSize, qualifier, bufferSize, written,
                              out.data());
    } catch (const CAException& exception) {
      // On this path out keeps its full, zero-filled size, because the resize below is skipped.
      // Its size therefore means something only when the status is 0.
      return exception.GetError();
    }
    // From here the size of out is the byte count the device reported, which is what the buffer
    // cases compare.
    out.resize(written);
    return 0;
  }
  // Reads one value into a buffer of exactly its own size. A refusal or a short write fails the
  // expectation and gives a zeroed T, so the test goes on with a defined value. For a CF type the
  // caller gets a reference it has to release.
  template <typename T>
  T value(AudioObjectID id, AudioObjectPropertySelector selector, UInt32 scope = kGlobal,
          UInt32 element = 0) {
    std::vector<UInt8> out;
    EXPECT_EQ(read(id, {selector, scope, element}, sizeof(T), out), 0);
    T result{};
    if (out.size() == sizeof(T)) std::memcpy(&result, out.data(), sizeof(T));
    return result;
  }
  // Reads a list of 4-byte items. The default of 64 bytes has room for 16 of them, and a smaller
  // bufferSize shows how the device cuts the list.
  std::vector<UInt32> list(AudioObjectID id, AudioObjectPropertySelector selector,
                           UInt32 scope = kGlobal, UInt32 bufferSize = 64) {
    std::vector<UInt8> out;
    EXPECT_EQ(read(id, {selector, scope, 0}, bufferSize, out), 0);
    std::vector<UInt32> items(out.size() / 4);
    if (!items.empty()) std::memcpy(items.data(), out.data(), items.size() * 4);
    return items;
  }
  // A CF string property as text; the reference handed out is released.
  std::string text(AudioObjectID id, AudioObjectPropertySelector selector, UInt32 scope = kGlobal,
                   UInt32 element = 0) {
    CFStringRef string = value<CFStringRef>(id, selector, scope, element);
    std::string result = Text(string);
    if (string) CFRelease(string);
    return result;
  }
  // Writes in the global scope at element 0. A result of 0 means the device accepted the call, not
  // that the value has changed: rates, formats and clock sources go through a request to the host.
  OSStatus set(AudioObjectID id, AudioObjectPropertySelector selector, const void* data,
               UInt32 size) {
    try {
      device->SetPropertyData(id, 0, {selector, kGlobal, 0}, 0, nullptr, size, data);
    } catch (const CAException& exception) {
      return exception.GetError();
    }
    return 0;
  }
  AudioStreamBasicDescription format(AudioObjectID stream, AudioObjectPropertySelector selector) {
    return value<AudioStreamBasicDescription>(stream, selector);
  }
  // An entry takes 56 bytes, 40 for the stream description and 16 for its rate range, and the
  // buffer holds up to 16 entries. The vector keeps the device's order, which the format test
  // relies on.
  std::vector<AudioStreamRangedDescription> formats(AudioObjectID stream,
                                                    AudioObjectPropertySelector selector) {
    std::vector<UInt8> out;
    EXPECT_EQ(read(stream, {selector, kGlobal, 0}, 56 * 16, out), 0);
    std::vector<AudioStreamRangedDescription> result(out.size() / 56);
    if (!result.empty()) std::memcpy(result.data(), out.data(), result.size() * 56);
    return result;
  }

  IOService* inputStream() {
    return static_cast<IOService*>(engine->getInputStreams()->getObject(0));
  }

  // Lets a table row name an object without its id. idOf() asks the device for the id when the row
  // runs, so it needs a device made by makeDevice().
  enum Target { kDevice, kIn, kOut, kClock };
  AudioObjectID idOf(Target target) const {
    switch (target) {
      case kIn:
        return in();
      case kOut:
        return out();
      case kClock:
        return clock();
      default:
        return deviceID;
    }
  }
  AudioObjectID in() const { return device->GetInputStreamID(); }
  AudioObjectID out() const { return device->GetOutputStreamID(); }
  AudioObjectID clock() const { return device->GetClockControlID(); }
};

// Asks HasProperty for each row and then, only for a property that exists, whether it can be set.
// The settable column of a row with has = false is therefore not checked.
TEST_F(DevicePropertiesTest, EachIdAnswersItsTableInItsScopes) {
  makeDevice();
  activate();
  struct Case {
    const char* target;
    AudioObjectPropertySelector selector;
    UInt32 scope;
    bool has;
    bool settable;
  };
  // Having a property does not mean it can be read: the stream list is present in the play-through
  // scope, yet the next test shows that reading it there fails. Latency is the opposite kind of
  // case, absent globally and present for output. The icon is absent here because no recovery flag
  // is set.
  const Case cases[] = {
      {"device", kAudioDevicePropertyNominalSampleRate, kGlobal, true, true},
      {"device", kAudioDevicePropertyNominalSampleRate, kInput, true, true},
      {"device", kAudioDevicePropertyDeviceIsRunning, kGlobal, true, false},
      {"device", kAudioDevicePropertyStreams, kPlayThrough, true, false},
      {"device", kAudioDevicePropertyLatency, kGlobal, false, false},
      {"device", kAudioDevicePropertyLatency, kOutput, true, false},
      {"device", kAudioDevicePropertyPreferredChannelLayout, kInput, true, false},
      {"device", kAudioDevicePropertyPreferredChannelsForStereo, kGlobal, false, false},
      {"device", kAudioDevicePropertyIcon, kGlobal, false, false},
      {"device", kAudioObjectPropertyElementName, kInput, false, false},
      {"device", kAudioObjectPropertyOwner, kGlobal, true, false},
      {"device", kAudioStreamPropertyDirection, kGlobal, false, false},
      {"input", kAudioStreamPropertyDirection, kGlobal, true, false},
      {"input", kAudioStreamPropertyIsActive, kGlobal, true, true},
      {"input", kAudioStreamPropertyPhysicalFormat, kGlobal, true, true},
      {"output", kAudioStreamPropertyVirtualFormat, kGlobal, true, true},
      {"output", kAudioStreamPropertyAvailableVirtualFormats, kGlobal, true, false},
      {"output", kAudioDevicePropertyNominalSampleRate, kGlobal, false, false},
      {"clock", kAudioSelectorControlPropertyCurrentItem, kGlobal, true, true},
      {"clock", kAudioSelectorControlPropertyItemName, kGlobal, true, false},
      {"clock", kAudioStreamPropertyDirection, kGlobal, false, false},
  };
  for (const Case& c : cases) {
    const std::string target = c.target;
    const AudioObjectID id = target == "device"   ? deviceID
                             : target == "input"  ? in()
                             : target == "output" ? out()
                                                  : clock();
    const AudioObjectPropertyAddress address{c.selector, c.scope, 0};
    SCOPED_TRACE(target + " " + std::to_string(c.selector) + " " + std::to_string(c.scope));
    EXPECT_EQ(device->HasProperty(id, 0, address), c.has);
    if (c.has) {
      EXPECT_EQ(device->IsPropertySettable(id, 0, address), c.settable);
    }
  }
  // An id that is none of the four.
  try {
    // A foreign id must raise an error, not just give false. Without the ADD_FAILURE after the
    // call, a device that quietly returned would pass.
    device->HasProperty(clock() + 1, 0, {kAudioObjectPropertyClass, kGlobal, 0});
    ADD_FAILURE() << "answered for a foreign id";
  } catch (const CAException& exception) {
    EXPECT_EQ(exception.GetError(), kAudioHardwareBadObjectError);
  }
}

// Two rules are checked side by side. A single value needs room for all of itself or the read
// fails with a size error, while a list succeeds with as many whole items as fit, even if that is
// none.
TEST_F(DevicePropertiesTest, SingleValuesNeedTheirSizeAndListsHandOutWholeItems) {
  // Three rates make a full list of 48 bytes at 16 bytes each, so the 47-byte buffer below falls
  // one byte short of the last entry.
  setAvailableRates({48000, 44100, 96000});
  makeDevice();
  activate();
  struct Case {
    const char* name;
    Target target;
    AudioObjectPropertySelector selector;
    UInt32 scope;
    UInt32 buffer;
    OSStatus status;
    UInt32 written;
  };
  // Worked sizes: 47 bytes hold two 16-byte rate ranges, so 32 are written. 60 bytes hold one
  // 56-byte format. 3 bytes hold no 4-byte stream id, which is still a success with 0 written. The
  // 64-byte stream read gives 8 bytes globally, for input and output, and 4 in the output scope.
  const Case cases[] = {
      {"class in 4", kDevice, kAudioObjectPropertyClass, kGlobal, 4, 0, 4},
      {"class in 3", kDevice, kAudioObjectPropertyClass, kGlobal, 3,
       kAudioHardwareBadPropertySizeError, 0},
      {"rate in 8", kDevice, kAudioDevicePropertyNominalSampleRate, kGlobal, 8, 0, 8},
      {"rate in 7", kDevice, kAudioDevicePropertyNominalSampleRate, kGlobal, 7,
       kAudioHardwareBadPropertySizeError, 0},
      {"name in 7", kDevice, kAudioObjectPropertyName, kGlobal, 7,
       kAudioHardwareBadPropertySizeError, 0},
      {"stereo pair in 7", kDevice, kAudioDevicePropertyPreferredChannelsForStereo, kOutput, 7,
       kAudioHardwareBadPropertySizeError, 0},
      {"streams in 4", kDevice, kAudioDevicePropertyStreams, kGlobal, 4, 0, 4},
      {"streams in 3", kDevice, kAudioDevicePropertyStreams, kGlobal, 3, 0, 0},
      {"streams in 64", kDevice, kAudioDevicePropertyStreams, kGlobal, 64, 0, 8},
      {"output streams in 64", kDevice, kAudioDevicePropertyStreams, kOutput, 64, 0, 4},
      {"streams of another scope", kDevice, kAudioDevicePropertyStreams, kPlayThrough, 64,
       kAudioHardwareUnknownPropertyError, 0},
      {"rates in 32", kDevice, kAudioDevicePropertyAvailableNominalSampleRates, kGlobal, 32, 0, 32},
      {"rates in 47", kDevice, kAudioDevicePropertyAvailableNominalSampleRates, kGlobal, 47, 0, 32},
      {"rates in 15", kDevice, kAudioDevicePropertyAvailableNominalSampleRates, kGlobal, 15, 0, 0},
      {"format in 39", kIn, kAudioStreamPropertyVirtualFormat, kGlobal, 39,
       kAudioHardwareBadPropertySizeError, 0},
      {"formats in 60", kIn, kAudioStreamPropertyAvailablePhysicalFormats, kGlobal, 60, 0, 56},
      {"items in 4", kClock, kAudioSelectorControlPropertyAvailableItems, kGlobal, 4, 0, 4},
      {"current item in 2", kClock, kAudioSelectorControlPropertyCurrentItem, kGlobal, 2,
       kAudioHardwareBadPropertySizeError, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AudioObjectID id = idOf(c.target);
    std::vector<UInt8> written;
    EXPECT_EQ(read(id, {c.selector, c.scope, 0}, c.buffer, written), c.status);
    // After an error read() leaves the vector at the full buffer size, so the written count is
    // compared only on success.
    if (c.status == 0) {
      EXPECT_EQ(written.size(), c.written);
    }
    if (c.status == 0 && c.selector == kAudioObjectPropertyName) {
      CFStringRef name = nullptr;
      std::memcpy(&name, written.data(), sizeof name);
      if (name) CFRelease(name);
    }
  }
  // The stream list's size in a scope it does not know.
  EXPECT_EQ(device->GetPropertyDataSize(deviceID, 0, {kAudioDevicePropertyStreams, kPlayThrough, 0},
                                        0, nullptr),
            0u);
  // The cut list keeps its order: with room for one id, the input stream stays and the output
  // stream is dropped.
  EXPECT_EQ(list(deviceID, kAudioDevicePropertyStreams, kGlobal, 4), std::vector<UInt32>{in()});
}

// Where it can, the test compares with the property of the driver or engine object itself, so the
// expectation follows the kernel side instead of repeating a number.
TEST_F(DevicePropertiesTest, DeviceValuesComeFromTheKernelRegistry) {
  makeDevice();
  activate();
  EXPECT_EQ(value<UInt32>(deviceID, kAudioObjectPropertyBaseClass), kAudioObjectClassID);
  EXPECT_EQ(value<UInt32>(deviceID, kAudioObjectPropertyClass), kAudioDeviceClassID);
  EXPECT_EQ(value<UInt32>(deviceID, kAudioObjectPropertyOwner), kAudioObjectPlugInObject);
  EXPECT_EQ(list(deviceID, kAudioDevicePropertyRelatedDevices), std::vector<UInt32>{deviceID});
  EXPECT_EQ(list(deviceID, kAudioObjectPropertyControlList), std::vector<UInt32>{clock()});
  EXPECT_EQ(list(deviceID, kAudioDevicePropertyStreams), (std::vector<UInt32>{in(), out()}));
  EXPECT_EQ(list(deviceID, kAudioDevicePropertyStreams, kInput), std::vector<UInt32>{in()});
  // activate() alone does not make the device count as running.
  EXPECT_EQ(value<UInt32>(deviceID, kAudioDevicePropertyDeviceIsRunning), 0u);
  EXPECT_EQ(value<UInt32>(deviceID, kAudioDevicePropertyIsHidden), 0u);
  EXPECT_EQ(value<UInt32>(deviceID, kAudioDevicePropertyDeviceIsAlive), 1u);
  EXPECT_EQ(value<Float64>(deviceID, kAudioDevicePropertyNominalSampleRate), 48000.0);
  EXPECT_EQ(value<UInt32>(deviceID, kAudioDevicePropertyZeroTimeStampPeriod),
            engine->getRingFrames());
  EXPECT_EQ(value<UInt32>(deviceID, kAudioDevicePropertyLatency, kOutput),
            UInt32(kext_test::numberProperty(engine, "IOAudioEngineOutputSampleLatency")));
  EXPECT_EQ(value<UInt32>(deviceID, kAudioDevicePropertySafetyOffset, kOutput),
            UInt32(kext_test::numberProperty(engine, "IOAudioEngineSampleOffset")));
  EXPECT_EQ(value<UInt32>(deviceID, kAudioDevicePropertyDeviceCanBeDefaultDevice, kInput), 1u);
  EXPECT_EQ(text(deviceID, kAudioObjectPropertyManufacturer), "Velmor");
  EXPECT_EQ(text(deviceID, kAudioDevicePropertyDeviceUID),
            kext_test::stringProperty(driver, "device UID"));
  EXPECT_EQ(text(deviceID, kAudioObjectPropertyName),
            kext_test::stringProperty(engine, "IOAudioEngineDescription"));
  EXPECT_EQ(text(deviceID, kAudioDevicePropertyModelUID),
            "VelmorUSBAudioDevice2:Velmor Quenhardt USB");
  EXPECT_EQ(text(deviceID, kAudioDevicePropertyConfigurationApplication),
            "com.velmor.VelmorQuenhardtUSBControlPanel2");
  // Channel numbers start at 1, so the default stereo pair is 1 and 2.
  const auto pair = value<std::array<UInt32, 2>>(
      deviceID, kAudioDevicePropertyPreferredChannelsForStereo, kOutput);
  EXPECT_EQ(pair, (std::array<UInt32, 2>{1, 2}));
  // The layout: one unknown description per channel.
  const UInt32 channels = format(out(), kAudioStreamPropertyVirtualFormat).mChannelsPerFrame;
  std::vector<UInt8> layout;
  ASSERT_EQ(read(deviceID, {kAudioDevicePropertyPreferredChannelLayout, kOutput, 0}, 1024, layout),
            0);
  // The header is three 4-byte fields, the tag, the bitmap and the number of descriptions, and
  // each description takes 20 bytes. Two channels would give 12 + 40 = 52 bytes.
  ASSERT_EQ(layout.size(), 12 + 20 * channels);
  UInt32 header[3];
  std::memcpy(header, layout.data(), sizeof header);
  // A tag of 0 tells the reader to use the channel descriptions that follow, so the count in the
  // third field has to be right.
  EXPECT_EQ(header[0], 0u);
  EXPECT_EQ(header[2], channels);
  UInt32 label = 0;
  // The label is the first field of a description. Looking at the last one shows that the
  // descriptions were filled through to the end.
  std::memcpy(&label, layout.data() + 12 + 20 * (channels - 1), 4);
  EXPECT_EQ(label, kAudioChannelLabel_Unknown);
  // The clock control: the kernel's sources.
  EXPECT_EQ(value<UInt32>(clock(), kAudioObjectPropertyBaseClass), kAudioSelectorControlClassID);
  EXPECT_EQ(value<UInt32>(clock(), kAudioObjectPropertyOwner), deviceID);
  EXPECT_EQ(value<UInt32>(clock(), kAudioControlPropertyScope), kGlobal);
  const std::vector<std::string> names =
      kext_test::stringArrayProperty(driver, "clock source names");
  ASSERT_FALSE(names.empty());
  // The clock items are plain indexes into the kernel's list of names, from 0 up to one less than
  // its length.
  std::vector<UInt32> items;
  for (UInt32 i = 0; i < names.size(); ++i) items.push_back(i);
  EXPECT_EQ(list(clock(), kAudioSelectorControlPropertyAvailableItems), items);
  EXPECT_EQ(value<UInt32>(clock(), kAudioSelectorControlPropertyCurrentItem),
            UInt32(kext_test::numberProperty(driver, "clock source")));
  // The item travels in the qualifier, not in the property's element. The second value lies one
  // past the last name: the read still succeeds and writes 8 bytes, but the string in them is
  // null.
  for (UInt32 item : {UInt32(0), UInt32(names.size())}) {
    std::vector<UInt8> written;
    ASSERT_EQ(
        read(clock(), {kAudioSelectorControlPropertyItemName, kGlobal, 0}, 8, written, &item, 4),
        0);
    ASSERT_EQ(written.size(), 8u);
    CFStringRef name = nullptr;
    std::memcpy(&name, written.data(), sizeof name);
    EXPECT_EQ(Text(name), item == 0 ? names[0] : "(null)");
    if (name) CFRelease(name);
  }
  std::vector<UInt8> written;
  // The data buffer has the right size here; it is the 2-byte qualifier that is refused, with the
  // same error as a bad buffer.
  const UInt16 shortItem = 0;
  EXPECT_EQ(
      read(clock(), {kAudioSelectorControlPropertyItemName, kGlobal, 0}, 8, written, &shortItem, 2),
      kAudioHardwareBadPropertySizeError);
}

// Each flag is tried alone and then all together, so a flag that also switched something belonging
// to another would show up.
TEST_F(DevicePropertiesTest, RecoveryFlagsPublishTheIconChannelNamesAndModelUID) {
  struct Case {
    UInt32 flags;
    bool icon;
    bool names;
    const char* model;
  };
  // 0x4 publishes the icon, 0x10 the channel names, and 0x800 changes the model UID's prefix from
  // VelmorUSBAudioDevice2 to VelmorUSBAudioDevice3.
  const Case cases[] = {
      {0, false, false, "VelmorUSBAudioDevice2:Velmor Quenhardt USB"},
      {0x4, true, false, "VelmorUSBAudioDevice2:Velmor Quenhardt USB"},
      {0x10, false, true, "VelmorUSBAudioDevice2:Velmor Quenhardt USB"},
      {0x800, false, false, "VelmorUSBAudioDevice3:Velmor Quenhardt USB"},
      {0x4 | 0x10 | 0x800, true, true, "VelmorUSBAudioDevice3:Velmor Quenhardt USB"},
  };
  // A key is made of the direction and the channel number counted from 1. Output channel 1 gets no
  // entry on purpose, for the missing-name check below.
  OSDictionary* channelNames = OSDictionary::withCapacity(2);
  put(channelNames, "InputChannel1", OSString::withCString("Mic 1"));
  put(channelNames, "OutputChannel2", OSString::withCString("Main R"));
  engine->setProperty("IOAudioEngineChannelNames", channelNames);
  channelNames->release();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    // The flags are set before makeDevice(), and each row gets a new device, so no row depends on
    // what an earlier device has read.
    driver->setProperty("RecoveryFlags", c.flags, 32);
    makeDevice();
    EXPECT_EQ(device->HasProperty(deviceID, 0, {kAudioDevicePropertyIcon, kGlobal, 0}), c.icon);
    EXPECT_EQ(device->HasProperty(deviceID, 0, {kAudioDevicePropertyIcon, kOutput, 0}), c.icon);
    // The icon belongs to the whole device, so it exists only for element 0, whereas a channel
    // name is asked for by channel number in the input or output scope.
    EXPECT_FALSE(device->HasProperty(deviceID, 0, {kAudioDevicePropertyIcon, kGlobal, 1}));
    EXPECT_FALSE(device->HasProperty(deviceID, 0, {kAudioDevicePropertyIcon, kPlayThrough, 0}));
    EXPECT_EQ(device->HasProperty(deviceID, 0, {kAudioObjectPropertyElementName, kInput, 1}),
              c.names);
    EXPECT_FALSE(device->HasProperty(deviceID, 0, {kAudioObjectPropertyElementName, kGlobal, 1}));
    EXPECT_EQ(text(deviceID, kAudioDevicePropertyModelUID), c.model);
    if (c.names) {
      EXPECT_EQ(text(deviceID, kAudioObjectPropertyElementName, kInput, 1), "Mic 1");
      EXPECT_EQ(text(deviceID, kAudioObjectPropertyElementName, kOutput, 2), "Main R");
      // A channel without a name is not an error: the property exists, the read succeeds, and the
      // string is null.
      EXPECT_EQ(text(deviceID, kAudioObjectPropertyElementName, kOutput, 1), "(null)");
    }
    if (c.icon) {
      // The bundle is not installed on this computer: no URL.
      CFTypeRef icon = value<CFTypeRef>(deviceID, kAudioDevicePropertyIcon);
      EXPECT_EQ(icon, nullptr);
    }
    // The old device leaves the object map before the next row makes another. Clearing the pointer
    // keeps later code from using a device that has been given up.
    VQUSBAudioObjectMap::UnmapObject(deviceID, device);
    device = nullptr;
  }
}

// The current and available formats by bit depth, width and mixability,
// and for the model groups.
TEST_F(DevicePropertiesTest, FormatsFollowDepthWidthMixabilityAndModelGroup) {
  struct Case {
    const char* name;
    UInt32 product;
    UInt32 depth;
    UInt32 width;
    std::vector<UInt32> physical;  // flags of 'pfta' in order
    std::vector<UInt32> virtual_;  // flags of 'sfma'
    UInt32 currentPhysical;
    UInt32 currentVirtual;
  };
  const UInt32 qk20 = velmor_ids::kQK20ProductId;
  const UInt32 alt = vqusbaudio::kAltFormatListModelIDs[0];
  // The flags add up from 1 float, 4 signed integer, 8 packed, 16 aligned high and 64 non-mixable.
  // So 12 is packed integer, 20 is 24 bits high in a 32-bit slot, 9 is packed float and 76 is 12 +
  // 64. Of the rates 48000, 0 and 44100, the normal list skips the 0 and gives 2 entries, or 4
  // where each rate also has a non-mixable format; the alternate list gives 3, with an empty one
  // in the middle.
  const Case cases[] = {
      {"24 in 32", qk20, 24, 32, {20, 20}, {20, 20}, 20, 20},
      {"24 in 24", qk20, 24, 24, {12, 12}, {9, 9}, 12, 9},
      {"32 in 32", qk20, 32, 32, {12, 76, 12, 76}, {9, 76, 9, 76}, 12, 9},
      {"alternate list, 32", alt, 32, 32, {12, 0, 12}, {12, 0, 12}, 12, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver->setProperty("idProduct", c.product, 32);
    setStreamFormat(true, 4, c.depth, c.width);
    // The alternate list keeps the slot of an entry without a rate.
    setAvailableRates(c.product == alt ? std::vector<UInt32>{48000, 0, 44100}
                                       : std::vector<UInt32>{48000, 0, 44100});
    makeDevice();
    activate();
    const AudioStreamBasicDescription current = format(in(), kAudioStreamPropertyPhysicalFormat);
    EXPECT_EQ(current.mSampleRate, 48000.0);
    EXPECT_EQ(current.mFormatID, kAudioFormatLinearPCM);
    EXPECT_EQ(current.mFormatFlags, c.currentPhysical);
    EXPECT_EQ(current.mChannelsPerFrame, 4u);
    // The frame size follows the slot width, not the bit depth: 24 bits in 32 with 4 channels take
    // 16 bytes, while 24 in 24 take 12.
    EXPECT_EQ(current.mBytesPerFrame, 4 * c.width / 8);
    EXPECT_EQ(current.mBitsPerChannel, c.depth);
    EXPECT_EQ(format(in(), kAudioStreamPropertyVirtualFormat).mFormatFlags, c.currentVirtual);
    for (bool physical : {true, false}) {
      const auto list = formats(in(), physical ? kAudioStreamPropertyAvailablePhysicalFormats
                                               : kAudioStreamPropertyAvailableVirtualFormats);
      std::vector<UInt32> flags;
      for (const auto& entry : list) flags.push_back(entry.mFormat.mFormatFlags);
      EXPECT_EQ(flags, physical ? c.physical : c.virtual_);
      if (!list.empty()) {
        // The list keeps the order of the kernel's rates and is not sorted, so the first entry is
        // 48000 and the last is 44100.
        EXPECT_EQ(list.front().mSampleRateRange.mMinimum, 48000.0);
        EXPECT_EQ(list.back().mSampleRateRange.mMaximum, 44100.0);
      }
    }
    // This test activated the device, so it is deactivated before it leaves the map.
    deactivate();
    VQUSBAudioObjectMap::UnmapObject(deviceID, device);
    device = nullptr;
  }
}

// The kernel stream has 6 channels, and the name "NA" on channel 4 ends the published ones, which
// leaves 3. Channel 2 has no name at all and does not end them: only the text "NA" does.
TEST_F(DevicePropertiesTest, TheVirtualInputModelPublishesTheChannelsBeforeTheFirstNA) {
  driver->setProperty("idProduct", vqusbaudio::kVirtualInputModelID, 32);
  setStreamFormat(true, 6, 24, 32);
  OSDictionary* names = OSDictionary::withCapacity(3);
  put(names, "InputChannel1", OSString::withCString("In 1"));
  put(names, "InputChannel3", OSString::withCString("In 3"));
  put(names, "InputChannel4", OSString::withCString("NA"));
  engine->setProperty("IOAudioEngineChannelNames", names);
  names->release();
  makeDevice();
  activate();
  const AudioStreamBasicDescription input = format(in(), kAudioStreamPropertyVirtualFormat);
  EXPECT_EQ(input.mChannelsPerFrame, 3u);
  // 3 channels of 32 bits make 12 bytes, so the frame size shrinks with the published channel
  // count and does not stay at the kernel's 24.
  EXPECT_EQ(input.mBytesPerFrame, 12u);
  // The cut applies to the input alone; the output stream must not take over its channel count.
  EXPECT_NE(format(out(), kAudioStreamPropertyVirtualFormat).mChannelsPerFrame, 3u);
  std::vector<UInt8> layout;
  ASSERT_EQ(read(deviceID, {kAudioDevicePropertyPreferredChannelLayout, kInput, 0}, 1024, layout),
            0);
  // The channel layout has to follow the reduced count as well: 12 + 60 = 72 bytes for 3 channels.
  EXPECT_EQ(layout.size(), 12u + 20 * 3);
}

// The rate list differs from the normal format list, which skips an entry without a rate. Here the
// entry stays as a range from 0 to 0, so the third kernel rate is still at index 2.
TEST_F(DevicePropertiesTest, RatesOfEntriesWithoutARateKeepTheirSlotZeroFilled) {
  setAvailableRates({48000, 0, 96000});
  makeDevice();
  activate();
  std::vector<UInt8> out;
  ASSERT_EQ(read(deviceID, {kAudioDevicePropertyAvailableNominalSampleRates, kGlobal, 0}, 48, out),
            0);
  ASSERT_EQ(out.size(), 48u);
  AudioValueRange ranges[3];
  std::memcpy(ranges, out.data(), sizeof ranges);
  EXPECT_EQ(ranges[0].mMinimum, 48000.0);
  EXPECT_EQ(ranges[1].mMinimum, 0.0);
  EXPECT_EQ(ranges[1].mMaximum, 0.0);
  EXPECT_EQ(ranges[2].mMaximum, 96000.0);
}

// A successful set leaves the device as it was and only records what it wants from the host.
// Setting what is already current records nothing.
TEST_F(DevicePropertiesTest, SetsOnlyAskForConfigurationChanges) {
  makeDevice();
  activate();
  // Drops whatever was recorded while the device was made and activated, so that the first row
  // starts from an empty list.
  host.TakeRequests();
  using Request = RecordingHost::Request;
  struct Case {
    const char* name;
    Target target;
    AudioObjectPropertySelector selector;
    std::vector<UInt8> data;
    OSStatus status;
    // A request holds the device id, the new value and a number for the kind of change. In the
    // rows below 0 goes with a rate, 1 with a clock source and 4 with mixability.
    std::vector<Request> requests;
  };
  // Copies the raw bytes of a value, so its type decides the size passed to the device: 48000.0
  // gives 8 bytes, UInt32(44100) gives 4 and is refused as a rate.
  auto bytes = [](const auto& value) {
    std::vector<UInt8> data(sizeof value);
    std::memcpy(data.data(), &value, sizeof value);
    return data;
  };
  // Fills in only the rate, the format id and the flags. The sets below are accepted although the
  // channel count and frame size are 0.
  auto asbd = [](Float64 rate, UInt32 flags) {
    AudioStreamBasicDescription format{};
    format.mSampleRate = rate;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = flags;
    return format;
  };
  // Read from the kernel, where SetUp left 1, so currentItem ^ 1 below is 0, the other of the two
  // sources.
  const UInt32 currentItem = UInt32(kext_test::numberProperty(driver, "clock source"));
  // A fractional rate is cut, not rounded: 44100.9 asks for 44100. The non-mixable row changes two
  // things at once and so gives two requests, mixability first and then the rate; their order is
  // part of the check.
  const Case cases[] = {
      {"the current rate", kDevice, kAudioDevicePropertyNominalSampleRate, bytes(48000.0), 0, {}},
      {"a fractional rate",
       kDevice,
       kAudioDevicePropertyNominalSampleRate,
       bytes(44100.9),
       0,
       {{deviceID, 44100, 0}}},
      {"a rate of 4 bytes",
       kDevice,
       kAudioDevicePropertyNominalSampleRate,
       bytes(UInt32(44100)),
       kAudioHardwareBadPropertySizeError,
       {}},
      {"a rate that is not a number",
       kDevice,
       kAudioDevicePropertyNominalSampleRate,
       bytes(std::numeric_limits<Float64>::quiet_NaN()),
       kAudioHardwareIllegalOperationError,
       {}},
      {"a negative rate",
       kDevice,
       kAudioDevicePropertyNominalSampleRate,
       bytes(-44100.0),
       kAudioHardwareIllegalOperationError,
       {}},
      {"a mixable format at the current rate",
       kIn,
       kAudioStreamPropertyVirtualFormat,
       bytes(asbd(48000, 9)),
       0,
       {}},
      {"a non-mixable format at another rate",
       kOut,
       kAudioStreamPropertyPhysicalFormat,
       bytes(asbd(44100, 76)),
       0,
       {{deviceID, 0, 4}, {deviceID, 44100, 0}}},
      {"a format of 39 bytes",
       kIn,
       kAudioStreamPropertyVirtualFormat,
       std::vector<UInt8>(39),
       kAudioHardwareBadPropertySizeError,
       {}},
      {"the current clock source",
       kClock,
       kAudioSelectorControlPropertyCurrentItem,
       bytes(currentItem),
       0,
       {}},
      {"another clock source",
       kClock,
       kAudioSelectorControlPropertyCurrentItem,
       bytes(UInt32(currentItem ^ 1)),
       0,
       {{deviceID, currentItem ^ 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AudioObjectID id = idOf(c.target);
    EXPECT_EQ(set(id, c.selector, c.data.data(), UInt32(c.data.size())), c.status);
    // Taking the requests also empties the list, so each row sees only its own.
    EXPECT_EQ(host.TakeRequests(), c.requests);
    // Nothing changed on the device itself.
    EXPECT_EQ(value<Float64>(deviceID, kAudioDevicePropertyNominalSampleRate), 48000.0);
    // 0x40 is the non-mixable flag. It must stay clear even after the row that asked for a
    // non-mixable format.
    EXPECT_EQ(format(in(), kAudioStreamPropertyPhysicalFormat).mFormatFlags & 0x40, 0u);
  }
  // 'sact' is the stream's own flag.
  const UInt32 inactive = 0;
  // Unlike the sets above, this one takes effect at once. Switching the output stream off leaves
  // the input stream active, so the two flags are separate.
  EXPECT_EQ(set(out(), kAudioStreamPropertyIsActive, &inactive, 4), 0);
  EXPECT_EQ(value<UInt32>(out(), kAudioStreamPropertyIsActive), 0u);
  EXPECT_EQ(value<UInt32>(in(), kAudioStreamPropertyIsActive), 1u);
  EXPECT_EQ(set(out(), kAudioStreamPropertyIsActive, &inactive, 2),
            kAudioHardwareBadPropertySizeError);
}

// The same kind of set, a mixable format at the current rate, asks for nothing in the previous
// test. With flag 0x20 it must ask for 48000 even though the device already runs at that rate.
TEST_F(DevicePropertiesTest, EveryFormatSetAsksForTheRateWithRecoveryFlag0x20) {
  driver->setProperty("RecoveryFlags", 0x20u, 32);
  makeDevice();
  activate();
  host.TakeRequests();
  AudioStreamBasicDescription format{};
  format.mSampleRate = 48000;
  format.mFormatFlags = 9;
  ASSERT_EQ(set(in(), kAudioStreamPropertyVirtualFormat, &format, sizeof format), 0);
  EXPECT_EQ(host.TakeRequests(), (std::vector<RecordingHost::Request>{{deviceID, 48000, 0}}));
}

// A missing UID is passed on as null and not replaced by a made-up one. The property read still
// succeeds, so a caller has to check the string as well as the status.
TEST_F(DevicePropertiesTest, AKernelDeviceWithoutUIDGivesNoUID) {
  driver->removeProperty("device UID");
  makeDevice();
  EXPECT_EQ(device->CopyDeviceUID(), nullptr);
  EXPECT_EQ(text(deviceID, kAudioDevicePropertyDeviceUID), "(null)");
  VQUSBAudioObjectMap::UnmapObject(deviceID, device);
  device = nullptr;
}

}  // namespace
}  // namespace halplugin_test
