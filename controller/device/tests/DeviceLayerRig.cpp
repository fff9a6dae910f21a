#include "DeviceLayerRig.h"

#include <BulkLibraries.h>
#include <PlatformQt/ClockEventDispatcher.h>
#include <PlatformRoot/SimulatedRoot.h>
#include <sim/MixerUsbProfiles.h>

#include <cstdio>
#include <filesystem>

namespace devicetest {

namespace {

int qtArgc = 1;
char qtName[] = "device_instance_test";
char* qtArgv[] = {qtName, nullptr};

// The stage tree's bulk plug-in (inside its kernel extension) in the root's
// first folder the layer searches; linked, so one copy of it is loaded.
void installBulkLibrary() {
  const std::filesystem::path stageKext =
      std::filesystem::path(USBBULK_BUNDLE_DIR).parent_path().parent_path().parent_path();
  const std::filesystem::path target =
      platform::hostPath("/Library/Extensions/" + stageKext.filename().string());
  if (std::filesystem::exists(target)) return;
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::create_directory_symlink(stageKext, target);
}

// The identifier the audio server publishes for the mixer's multichannel
// sub-device.
std::string deviceUID(const sim::UsbDeviceProfile& profile, const std::string& model) {
  char head[64];
  std::snprintf(head, sizeof head, "VelmorUSBAudioEngine2:%04x:%04x:%04x:%s", profile.vendorID,
                profile.productID, profile.releaseNumber, model.c_str());
  if (!profile.serialNumber.empty())
    return std::string(head) + ":S-" + profile.serialNumber + ":ASIO";
  char location[16];
  std::snprintf(location, sizeof location, ":L-%08x", profile.locationID);
  return std::string(head) + location + ":ASIO";
}

}  // namespace

void DeviceLayerTest::SetUp() {
  BulkTest::SetUp();
  installBulkLibrary();
  writeModels({bulktest::model(kQK10), bulktest::model(kQK20)});
  // A program that made its application itself (a QML test runner) keeps it.
  if (QCoreApplication::instance() != nullptr) return;
  QCoreApplication::setEventDispatcher(new platform::qt::ClockEventDispatcher);
  qtApp = std::make_unique<QCoreApplication>(qtArgc, qtArgv);
}

void DeviceLayerTest::TearDown() {
  stopApplication();
  qtApp.reset();
  BulkTest::TearDown();
}

void DeviceLayerTest::startApplication() {
  onMainAdvancing([&] { app = std::make_unique<TestApplication>(); });
}

void DeviceLayerTest::stopApplication() {
  onMainAdvancing([&] { app.reset(); });
}

PluggedMixer DeviceLayerTest::plugMixer(const std::string& model, uint32_t location,
                                        const std::string& serialNumber) {
  PluggedMixer plugged;
  plugged.mixer = sim::makeSimulatedMixer(model);
  plugged.side = std::make_shared<bulktest::RecordingSide>(plugged.mixer);
  sim::UsbDeviceProfile device = profile(model == "QK10" ? kQK10 : kQK20, location, model);
  device.serialNumber = serialNumber;
  plugged.audio = publishAudio(deviceUID(device, model), 48000, 2, 4, 0);
  plug(device, {plugged.side});
  return plugged;
}

}  // namespace devicetest
