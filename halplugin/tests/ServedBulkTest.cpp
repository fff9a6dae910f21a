// The mixers as the bulk plug-in finds them, end to end: the staged kernel
// driver under its own personalities splits each mixer, the audio server
// publishes the staged plug-in's sub-devices, the maker's USB MIDI driver
// publishes the Core MIDI devices over "BulkModels", and the bulk plug-in of
// the stage tree rebuilds each identifier with the ":ASIO" of the
// multichannel sub-device and reads that Core Audio device's state.
#include <CoreAudio/AudioHardware.h>
#include <CoreFoundation/CFPlugIn.h>
#include <CoreFoundation/CFPreferences.h>
#include <USBBulk/IUsbBulk.h>
#include <VelmorDeviceIds.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "KextHarness.h"
#include "ServedPlugIn.h"
#include "ServedWait.h"
#include "sim/DeviceModels.h"
#include "sim/SimulatedUsbDevice.h"
#include "sim/UsbMidiDriver.h"

namespace {

namespace clk = platform::clock;

struct PluggedMixer {
  const char* model;
  UInt32 location;
  bool serialNumber;  // without one, the mixer goes by its location
};

constexpr PluggedMixer kMixers[] = {{"QK10", 0x14100000, true}, {"QK20", 0x14200000, false}};

std::string TextOf(const tagUBSTRING& inField) {
  std::string text;
  for (int i = 0; i + 1 < inField.count && i < 256; ++i) text.push_back(char(inField.chars[i]));
  return text;
}

CFPlugInRef BulkPlugIn() {
  static CFPlugInRef plugIn = [] {
    CFURLRef url = folderURL(USBBULK_BUNDLE_DIR);
    CFPlugInRef made = CFPlugInCreate(kCFAllocatorDefault, url);
    CFRelease(url);
    if (made) CFBundleLoadExecutable(CFPlugInGetBundle(made));
    return made;
  }();
  return plugIn;
}

AudioStreamBasicDescription FormatOf(AudioObjectID inDevice, AudioObjectPropertyScope inScope) {
  const AudioObjectPropertyAddress address{kAudioDevicePropertyStreamFormat, inScope, 0};
  AudioStreamBasicDescription format{};
  UInt32 size = sizeof format;
  AudioObjectGetPropertyData(inDevice, &address, 0, nullptr, &size, &format);
  return format;
}

std::string NameOf(AudioObjectID inDevice) {
  const AudioObjectPropertyAddress address{kAudioObjectPropertyName,
                                           kAudioObjectPropertyScopeGlobal, 0};
  CFStringRef name = nullptr;
  UInt32 size = sizeof name;
  if (AudioObjectGetPropertyData(inDevice, &address, 0, nullptr, &size, &name) != 0 || !name)
    return "";
  char buffer[256] = {};
  CFStringGetCString(name, buffer, sizeof buffer, kCFStringEncodingUTF8);
  CFRelease(name);
  return buffer;
}

class ServedBulkTest : public kext_test::DriverTest {
 protected:
  void SetUp() override {
    kext_test::DriverTest::SetUp();
    served = std::make_unique<ServedPlugIn>(std::vector<std::string>{VQUSBAUDIO_BUNDLE});
    const char* const usbFamily = "/System/Library/Extensions/IOUSBFamily.kext";
    served->root.copyIn(std::string(VELMOR_STAGE_DIR) + usbFamily, usbFamily);
    writeBulkModels();
    midiDriver = std::make_unique<sim::UsbMidiDriver>();
    ASSERT_NE(BulkPlugIn(), nullptr);
  }
  void TearDown() override {
    if (library) clk::runAdvancing([&] { library->Release(); });
    for (const PluggedMixer& mixer : kMixers) midiDriver->deviceLeft(mixer.location);
    midiDriver.reset();
    served.reset();
    std::vector<VelmorUSBAudioDevice3*> drivers;
    for (IOUSBHostDevice* device : plugged) drivers.push_back(driverOf(device));
    halplugin_test::KernelDevicesHeld held(drivers);
    kext_test::DriverTest::TearDown();
  }

  static void writeBulkModels() {
    CFMutableArrayRef models = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (UInt16 productID : {velmor_ids::kQK10ProductId, velmor_ids::kQK20ProductId}) {
      const SInt32 entry = SInt32((UInt32{velmor_ids::kUsbVendorId} << 16) | productID);
      CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt32Type, &entry);
      CFArrayAppendValue(models, number);
      CFRelease(number);
    }
    CFStringRef domain = CFStringCreateWithCString(nullptr, sim::UsbMidiDriver::kPreferencesDomain,
                                                   kCFStringEncodingUTF8);
    CFPreferencesSetValue(CFSTR("BulkModels"), models, domain, kCFPreferencesAnyUser,
                          kCFPreferencesAnyHost);
    EXPECT_TRUE(CFPreferencesSynchronize(domain, kCFPreferencesAnyUser, kCFPreferencesAnyHost));
    CFRelease(domain);
    CFRelease(models);
  }

  // The mixer on the bus, with its clock as the mixers have it, and its Core
  // MIDI device.
  IOUSBHostDevice* plugMixer(const PluggedMixer& inMixer) {
    const sim::DeviceModel* model = sim::findDeviceModel(inMixer.model);
    EXPECT_NE(model, nullptr);
    if (!model) return nullptr;
    sim::UsbDeviceProfile profile = model->usbProfile();
    profile.locationID = inMixer.location;
    if (!inMixer.serialNumber) profile.serialNumber.clear();
    auto mixer = std::make_shared<sim::SimulatedUsbDevice>(profile);
    mixer->responder().setClock(0x29, 48000, {{44100, 48000, 0}, {88200, 96000, 0}});
    mixer->responder().setClock(0x28, 48000, {});
    mixer->responder().setSampleRate(48000);
    IOUSBHostDevice* usb = plug(mixer);
    EXPECT_TRUE(midiDriver->deviceArrived(profile, {}));
    return usb;
  }

  IUsbBulk* makeLibrary() {
    IUnknown* instance = CreateIUnknown(IID_IUsbBulk, CLSID_UsbBulk);
    if (!instance) return nullptr;
    LPVOID answer = nullptr;
    EXPECT_EQ(instance->QueryInterface(IID_IUsbBulk.cfBytes(), &answer), S_OK);
    instance->Release();
    return static_cast<IUsbBulk*>(answer);
  }

  std::unique_ptr<ServedPlugIn> served;
  std::unique_ptr<sim::UsbMidiDriver> midiDriver;
  IUsbBulk* library = nullptr;
};

// Both mixers in one case: the plug-ins load once in the process.
TEST_F(ServedBulkTest, EachSplitMixerIsListedUnderItsMultichannelSubDevicesIdentifier) {
  std::vector<std::string> kernelUIDs;
  for (const PluggedMixer& mixer : kMixers) {
    IOUSBHostDevice* usb = plugMixer(mixer);
    ASSERT_NE(usb, nullptr);
    VelmorUSBAudioDevice3* driver = driverOf(usb);
    ASSERT_NE(driver, nullptr);
    kernelUIDs.push_back(kext_test::stringProperty(driver, "device UID"));
  }
  ASSERT_EQ(clk::runAdvancing([&] { return served->server->loadPlugIns(); }), 1);
  // A voice pair and a game sub-device of each.
  ASSERT_TRUE(halplugin_test::waitForPublished(*served, 2 * std::size(kMixers)));

  library = makeLibrary();
  ASSERT_NE(library, nullptr);
  tagUBDEVDATA data{};
  ASSERT_EQ(clk::runAdvancing([&] { return library->GetDevs(&data); }), S_OK);
  ASSERT_EQ(data.count, std::size(kMixers));
  for (size_t n = 0; n < std::size(kMixers); ++n) {
    SCOPED_TRACE(kMixers[n].model);
    const tagUBDEVINFO& info = data.devices[n];
    const std::string uid = TextOf(info.deviceUID);
    EXPECT_EQ(uid, kernelUIDs[n] + ":ASIO");
    const AudioObjectID game = served->deviceWithUID(uid.c_str());
    ASSERT_NE(game, kAudioObjectUnknown);
    EXPECT_EQ(NameOf(game), std::string(kMixers[n].model) + " Game");
    // The record holds the game sub-device's formats: the channels behind
    // the voice pair.
    const AudioStreamBasicDescription input = FormatOf(game, kAudioObjectPropertyScopeInput);
    const AudioStreamBasicDescription output = FormatOf(game, kAudioObjectPropertyScopeOutput);
    EXPECT_EQ(info.sampleRate, 48000u);
    EXPECT_EQ(info.inputChannels, input.mChannelsPerFrame);
    EXPECT_EQ(info.outputChannels, output.mChannelsPerFrame);
    EXPECT_EQ(info.inputChannels, 6u);
    // The output starts in its stereo 16-bit setting, all of it the voice
    // pair's.
    EXPECT_EQ(info.outputChannels, 0u);
    EXPECT_EQ(info.audioActive, 0u);
  }
  std::free(data.devices);
}

}  // namespace
