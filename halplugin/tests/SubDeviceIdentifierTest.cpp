// What a client and a DAW host see of a split interface of each product
// group, end to end: the staged plug-in loaded by the audio server finds the
// simulated interface through discovery; every
// identifier form resolves through the system's UID translation to the
// device of that name, and the DAW host's device information plug-in,
// asked about every published device, finds the listed names with their
// flag and no other.
#include <CoreAudio/AudioHardware.h>

#include <memory>
#include <string>
#include <vector>

#include "ServedSubDeviceFixture.h"
#include "TestDawHost.h"
#include "sim/DeviceModels.h"

namespace halplugin_test {
namespace {

namespace clk = platform::clock;

constexpr int32_t kListed = 0;
constexpr int32_t kNotListed = 1;

struct PublishedDevice {
  const char* uidSuffix;
  const char* nameFormat;  // %@: the interface's product string
  int32_t info;
  uint8_t flag;
};

struct GroupCase {
  const char* label;
  const char* model;
  UInt32 flags;
  std::vector<PublishedDevice> devices;
};

std::string Named(const char* inFormat, const std::string& inName) {
  std::string named = inFormat;
  named.replace(named.find("%@"), 2, inName);
  return named;
}

CFStringRef Copy(const std::string& inText) {
  return CFStringCreateWithCString(nullptr, inText.c_str(), kCFStringEncodingUTF8);
}

// The device the system translates the UID to.
AudioObjectID Translate(const std::string& inUID) {
  const AudioObjectPropertyAddress address{kAudioHardwarePropertyTranslateUIDToDevice,
                                           kAudioObjectPropertyScopeGlobal, 0};
  CFStringRef uid = Copy(inUID);
  AudioObjectID device = kAudioObjectUnknown;
  UInt32 size = sizeof device;
  const OSStatus status = AudioObjectGetPropertyData(kAudioObjectSystemObject, &address, sizeof uid,
                                                     &uid, &size, &device);
  CFRelease(uid);
  return status == 0 && size == sizeof device ? device : AudioObjectID(kAudioObjectUnknown);
}

std::string NameOf(AudioObjectID inDevice) {
  const AudioObjectPropertyAddress address{kAudioObjectPropertyName,
                                           kAudioObjectPropertyScopeGlobal, 0};
  CFStringRef name = nullptr;
  UInt32 size = sizeof name;
  if (AudioObjectGetPropertyData(inDevice, &address, 0, nullptr, &size, &name) != 0) return "";
  std::string text = Text(name);
  if (name) CFRelease(name);
  return text;
}

class SubDeviceIdentifierTest : public ServedSubDeviceFixture,
                                public testing::WithParamInterface<GroupCase> {};

TEST_P(SubDeviceIdentifierTest, EachIdentifierAndNameIsFoundAsTheDawHostsTableSays) {
  const GroupCase& c = GetParam();
  const sim::DeviceModel* model = sim::findDeviceModel(c.model);
  ASSERT_NE(model, nullptr);
  // The devices are named from the product string.
  const sim::UsbDeviceProfile profile = model->usbProfile();
  plugProfile(profile, c.flags);
  startServer();
  ASSERT_TRUE(waitForPublished(*served, c.devices.size()));

  host::TestDawHost daw(ASIOINFO_BUNDLE);
  ASSERT_TRUE(daw.load()) << daw.error();
  void* factory = daw.getPluginFactory();
  ASSERT_NE(factory, nullptr);
  void* info = nullptr;
  ASSERT_EQ(host::table<host::FactoryTable>(factory).createInstance(
                factory, host::kInfoClass.data(), host::kITessivarInfo.data(), &info),
            0);

  const std::string kernelUID = kext_test::stringProperty(driver, "device UID");
  std::vector<AudioObjectID> found;
  for (const PublishedDevice& expected : c.devices) {
    SCOPED_TRACE(expected.uidSuffix);
    const AudioObjectID device = Translate(kernelUID + expected.uidSuffix);
    ASSERT_NE(device, kAudioObjectUnknown);
    EXPECT_EQ(NameOf(device), Named(expected.nameFormat, profile.product));
    uint8_t bytes[3] = {0xA5, 0xA5, 0xA5};
    EXPECT_EQ(host::table<host::InfoTable>(info).getDeviceInfo(info, device, bytes), expected.info);
    if (expected.info == kListed) {
      EXPECT_EQ(bytes[0], 1);
      EXPECT_EQ(bytes[1], expected.flag);
      EXPECT_EQ(bytes[2], 0);
    } else {
      EXPECT_EQ(bytes[0], 0xA5);
    }
    found.push_back(device);
  }
  // Every published device was one of them, and a pair past the set is none.
  std::sort(found.begin(), found.end());
  std::vector<AudioObjectID> published = served->registry.devices();
  std::sort(published.begin(), published.end());
  EXPECT_EQ(found, published);
  EXPECT_EQ(Translate(kernelUID + ":System:9"), kAudioObjectUnknown);

  EXPECT_EQ(host::release(info), 0u);
  EXPECT_EQ(host::release(factory), 0u);
}

const GroupCase kGroupCases[] = {
    {"StreamVoiceVirtualInput",
     "TK9X",
     kSplitIntoSubDevices,
     {{":System", "%@ Streaming/Music", kNotListed, 0},
      {":System:1", "%@ Voice", kNotListed, 0},
      {":ASIO", "%@ DAW", kListed, 1}}},
    {"StreamVoice",
     "TK5X",
     kSplitIntoSubDevices,
     {{":System", "%@ Streaming/Music", kNotListed, 0},
      {":System:1", "%@ Voice", kNotListed, 0},
      {":ASIO", "%@ DAW", kListed, 0}}},
    {"StreamVoiceAux",
     "LM2V",
     kSplitIntoSubDevices,
     {{":System", "%@ Streaming / CH3-4", kNotListed, 0},
      {":System:1", "%@ Voice / CH5-6", kNotListed, 0},
      {":System:2", "%@ AUX / CH7-8", kNotListed, 0},
      {":ASIO", "%@ DAW", kNotListed, 0}}},
    {"GameVoice",
     "QK20",
     kSplitIntoSubDevices,
     {{":System", "%@ Voice", kNotListed, 0}, {":ASIO", "%@ Game", kNotListed, 0}}},
    {"DawThru",
     "TK7Z",
     kSplitIntoSubDevices,
     {{":ASIO", "%@ DAW", kNotListed, 0}, {":System", "%@ THRU", kNotListed, 0}}},
    {"OtherProduct",
     "TK7Y",
     kSplitIntoSubDevices,
     {{":System", "%@ 2TR", kNotListed, 0}, {":ASIO", "%@", kNotListed, 0}}},
    {"PlainVirtualInput", "TK9X", 0, {{"", "%@", kListed, 1}}},
    {"Plain", "TK5X", 0, {{"", "%@", kListed, 0}}},
};

INSTANTIATE_TEST_SUITE_P(Groups, SubDeviceIdentifierTest, testing::ValuesIn(kGroupCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace halplugin_test
