/*
 * Builds and takes down the simulated computer a test runs on. SetUp clears the stored model list,
 * switches to the virtual clock, creates the MIDI driver and loads the plug-in. Tests then write
 * models, plug devices, publish audio and call the library through helpers that let its waits pass
 * in virtual time. The library object is made on first use and cached until it is released. The
 * temporary root and the loaded plug-in are shared by the tests of one process.
 */
#include "BulkTestRig.h"

#include <PlatformClock/PlatformClock.h>
#include <sim/MixerUsbProfiles.h>
#include <sim/SimulatedUsbDevice.h>

#include <filesystem>

#include "VirtualTime.h"

namespace bulktest {

namespace {

const char* const kUSBFamily = "/System/Library/Extensions/IOUSBFamily.kext";

// The result sits in a static, so the bundle is loaded once per process. A failed creation is kept
// as null too, and each later SetUp then stops at the same assertion.
CFPlugInRef bulkPlugIn() {
  static CFPlugInRef plugIn = [] {
    CFURLRef url = folderURL(USBBULK_BUNDLE_DIR);
    CFPlugInRef made = CFPlugInCreate(kCFAllocatorDefault, url);
    CFRelease(url);
    if (made != nullptr) CFBundleLoadExecutable(CFPlugInGetBundle(made));
    return made;
  }();
  return plugIn;
}

}  // namespace

std::string text(const tagUBSTRING& field) {
  std::u16string chars;
  // The count is one above the number of units, so count 5 yields 4 characters, and counts 0 and 1
  // yield an empty text.
  for (int i = 0; i + 1 < field.count && i < 256; ++i) chars.push_back(char16_t(field.chars[i]));
  Owned<CFStringRef> string(CFStringCreateWithCharacters(
      kCFAllocatorDefault, reinterpret_cast<const UniChar*>(chars.data()), CFIndex(chars.size())));
  return utf8(string.get());
}

TemporaryRoot& BulkTest::root() {
  // The static holds a pointer, so no destructor runs for the root at exit.
  static TemporaryRoot* shared = [] {
    auto* made = newProcessRoot();
    const std::filesystem::path target = platform::hostPath(kUSBFamily);
    // The recursive copy creates the target directory itself but not its parents.
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy(std::string(VELMOR_STAGE_DIR) + kUSBFamily, target,
                          std::filesystem::copy_options::recursive);
    return made;
  }();
  return *shared;
}

void BulkTest::SetUp() {
  ASSERT_FALSE(root().path().empty());
  Owned<CFStringRef> domain = makeString(sim::UsbMidiDriver::kPreferencesDomain);
  // A null value deletes the key, so models written by an earlier test do not carry over.
  CFPreferencesSetValue(CFSTR("BulkModels"), nullptr, domain.get(), kCFPreferencesAnyUser,
                        kCFPreferencesAnyHost);
  CFPreferencesSynchronize(domain.get(), kCFPreferencesAnyUser, kCFPreferencesAnyHost);
  platform::clock::useVirtualClock();
  midiDriver = std::make_unique<sim::UsbMidiDriver>();
  ASSERT_NE(bulkPlugIn(), nullptr);
}

void BulkTest::TearDown() {
  // The library goes first, while the virtual clock still serves the waits of its release, then
  // the driver, then the devices still on the bus. The real clock returns last.
  releaseLibrary();
  midiDriver.reset();
  for (const auto& [location, host] : plugged_) bus.unplug(host);
  plugged_.clear();
  platform::clock::useRealClock();
}

void BulkTest::writeModels(const std::vector<SInt32>& models) {
  Owned<CFMutableArrayRef> list(
      CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks));
  for (SInt32 entry : models) {
    // The array's callbacks retain the number, so it outlives this local owner.
    Owned<CFNumberRef> number(CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &entry));
    CFArrayAppendValue(list.get(), number.get());
  }
  writeModelValues(list.get());
}

void BulkTest::writeModelValues(CFArrayRef models) {
  Owned<CFStringRef> domain = makeString(sim::UsbMidiDriver::kPreferencesDomain);
  CFPreferencesSetValue(CFSTR("BulkModels"), models, domain.get(), kCFPreferencesAnyUser,
                        kCFPreferencesAnyHost);
  ASSERT_TRUE(CFPreferencesSynchronize(domain.get(), kCFPreferencesAnyUser, kCFPreferencesAnyHost));
}

sim::UsbDeviceProfile BulkTest::profile(uint16_t productID, uint32_t location,
                                        const std::string& name) {
  sim::UsbDeviceProfile device = sim::mixerUsbProfile(name.c_str(), kVendor, productID);
  device.locationID = location;
  device.speed = 2;
  device.serialNumber.clear();
  return device;
}

IOUSBHostDevice* BulkTest::plugUsbOnly(const sim::UsbDeviceProfile& device) {
  IOUSBHostDevice* host = bus.plug(std::make_shared<sim::SimulatedUsbDevice>(device));
  EXPECT_NE(host, nullptr);
  // Keyed by location: devices plugged at the same time need different locations, or the later one
  // replaces the earlier here and TearDown misses the first.
  if (host != nullptr) plugged_[device.locationID] = host;
  return host;
}

IOUSBHostDevice* BulkTest::plug(const sim::UsbDeviceProfile& device,
                                std::vector<std::shared_ptr<sim::MidiDeviceSide>> ports) {
  IOUSBHostDevice* host = plugUsbOnly(device);
  midiDriver->deviceArrived(device, std::move(ports));
  return host;
}

void BulkTest::unplug(uint32_t location) {
  // The reverse order of plug: the driver hears of the departure before the device leaves the bus.
  // It is told even when the location is not in plugged_.
  midiDriver->deviceLeft(location);
  const auto found = plugged_.find(location);
  if (found == plugged_.end()) return;
  bus.unplug(found->second);
  plugged_.erase(found);
}

std::unique_ptr<PublishedDevice> BulkTest::publishAudio(const std::string& uid, double rate,
                                                        uint32_t inputChannels,
                                                        uint32_t outputChannels, uint32_t running) {
  auto device = std::make_unique<PublishedDevice>();
  auto& properties = device->properties();
  properties.setObject({kAudioDevicePropertyDeviceUID, kAudioObjectPropertyScopeGlobal, 0},
                       makeString(uid).get());
  AudioStreamBasicDescription format{};
  format.mSampleRate = rate;
  format.mFormatID = kAudioFormatLinearPCM;
  format.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked;
  format.mFramesPerPacket = 1;
  format.mBitsPerChannel = 32;
  format.mChannelsPerFrame = inputChannels;
  // Packed 32-bit floats take 4 bytes per channel, so 6 channels make 24 bytes per frame, and a
  // packet is one frame.
  format.mBytesPerFrame = format.mBytesPerPacket = 4 * inputChannels;
  properties.setBytes({kAudioDevicePropertyStreamFormat, kAudioDevicePropertyScopeInput, 0},
                      &format, sizeof format);
  format.mChannelsPerFrame = outputChannels;
  format.mBytesPerFrame = format.mBytesPerPacket = 4 * outputChannels;
  properties.setBytes({kAudioDevicePropertyStreamFormat, kAudioDevicePropertyScopeOutput, 0},
                      &format, sizeof format);
  properties.setBytes(
      {kAudioDevicePropertyDeviceIsRunningSomewhere, kAudioObjectPropertyScopeGlobal, 0}, &running,
      sizeof running);
  return device;
}

IUsbBulk* BulkTest::library() {
  if (library_ != nullptr) return library_;
  IUnknown* instance = CreateIUnknown(IID_IUsbBulk, CLSID_UsbBulk);
  EXPECT_NE(instance, nullptr);
  if (instance == nullptr) return nullptr;
  LPVOID answer = nullptr;
  EXPECT_EQ(instance->QueryInterface(IID_IUsbBulk.cfBytes(), &answer), S_OK);
  // The query took a reference of its own, which the fixture keeps, so the one from creation can
  // go.
  instance->Release();
  library_ = static_cast<IUsbBulk*>(answer);
  return library_;
}

void BulkTest::releaseLibrary() {
  if (library_ == nullptr) return;
  IUsbBulk* library = library_;
  // Cleared before the release, so TearDown finds nothing left to do after a test that released
  // the library itself.
  library_ = nullptr;
  runAdvancing([&] { library->Release(); });
}

HRESULT BulkTest::getDevs(tagUBDEVDATA& data) {
  IUsbBulk* bulk = library();
  return runAdvancing([&] { return bulk->GetDevs(&data); });
}

IUsbBulkDev* BulkTest::openDev(uint32_t index) {
  IUsbBulk* bulk = library();
  IUsbBulkDev* device = nullptr;
  const HRESULT result = runAdvancing([&] { return bulk->OpenDev(index, &device); });
  // A failure is recorded but does not end the test, so callers still check the pointer for null.
  EXPECT_EQ(result, S_OK);
  return device;
}

IUsbBulkPort* BulkTest::openPort(IUsbBulkDev* device, uint32_t index, HRESULT* result) {
  IUsbBulkPort* port = nullptr;
  const HRESULT opened = runAdvancing([&] { return device->OpenPort(index, &port); });
  // Unlike openDev, this expects no particular result, so a test can open a port that is meant to
  // fail and look at the code.
  if (result != nullptr) *result = opened;
  return port;
}

}  // namespace bulktest
