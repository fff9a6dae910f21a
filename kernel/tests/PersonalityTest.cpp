// The bundle's personalities choose the front-end: every mixer the audio
// server plug-in serves gets the user-client front-end, and only the QK20
// release set aside for it gets the audio family front-end.
#include <IOKit/IOKitLib.h>
#include <IOKit/audio/IOAudioDevice.h>
#include <IOKit/audio/IOAudioEngine.h>
#include <PlatformKernel/FaultInjection.h>
#include <VelmorDeviceIds.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "KextHarness.h"

namespace {

using kext_test::DriverTest;

// The first child of the entry whose class name starts with prefix; the
// registry holds it.
IORegistryEntry* childOfClass(IORegistryEntry* entry, const std::string& prefix) {
  OSArray* children = entry->copyChildEntries(gIOServicePlane);
  IORegistryEntry* found = nullptr;
  for (unsigned int i = 0; i < children->getCount() && !found; ++i) {
    auto* child = static_cast<IORegistryEntry*>(children->getObject(i));
    if (std::string(child->getMetaClass()->getClassName()).rfind(prefix, 0) == 0) found = child;
  }
  children->release();
  return found;
}

// The class of the service started on the USB device, or "".
std::string driverClassOf(IOUSBHostDevice* device) {
  IORegistryEntry* driver = childOfClass(device, "VelmorUSBAudioDevice");
  return driver ? driver->getMetaClass()->getClassName() : "";
}

// The published services of a class.
int publishedServices(const char* className) {
  io_iterator_t iterator = 0;
  if (IOServiceGetMatchingServices(kIOMasterPortDefault, IOServiceMatching(className), &iterator) !=
      kIOReturnSuccess) {
    return -1;
  }
  int count = 0;
  while (io_object_t service = IOIteratorNext(iterator)) {
    IOObjectRelease(service);
    ++count;
  }
  IOObjectRelease(iterator);
  return count;
}

// What the audio server plug-in finds: the published user-client devices.
int userClientDevices() {
  return publishedServices("VelmorUSBAudioDevice3");
}

struct PersonalityCase {
  const char* name;
  std::function<std::shared_ptr<sim::SimulatedUsbDevice>()> make;
  const char* driverClass;
};

class PersonalityTest : public DriverTest, public testing::WithParamInterface<PersonalityCase> {};

TEST_P(PersonalityTest, ChoosesTheFrontEndByModelAndRelease) {
  IOUSBHostDevice* device = plug(GetParam().make());
  ASSERT_NE(device, nullptr);
  const std::string driverClass = GetParam().driverClass;
  EXPECT_EQ(driverClassOf(device), driverClass);
  EXPECT_EQ(userClientDevices(), driverClass == "VelmorUSBAudioDevice3" ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Models, PersonalityTest,
    testing::Values(
        PersonalityCase{"QK10", [] { return kext_test::makeQK10(); }, "VelmorUSBAudioDevice3"},
        PersonalityCase{"QK20", [] { return kext_test::makeQK20(); }, "VelmorUSBAudioDevice3"},
        PersonalityCase{"QK20AudioFamilyRelease",
                        [] { return kext_test::makeQK20(0, velmor_ids::kQK20AudioFamilyRelease); },
                        "VelmorUSBAudioDevice2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverTest, TheAudioFamilyFrontEndPresentsItsQK20ByItself) {
  IOUSBHostDevice* device = plug(kext_test::makeQK20(0, velmor_ids::kQK20AudioFamilyRelease));
  ASSERT_NE(device, nullptr);
  IORegistryEntry* driver = childOfClass(device, "VelmorUSBAudioDevice2");
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(kext_test::stringProperty(driver, "IOAudioDeviceName"), "Velmor Quenhardt USB");
  EXPECT_EQ(kext_test::numberProperty(driver, "RecoveryFlags"), 4106);
  // The family's own user client and engine identifier take their place.
  for (const char* key : {"clock source", "clock source names", "device UID"}) {
    EXPECT_EQ(driver->getProperty(key), nullptr) << key;
  }
}

TEST_F(DriverTest, TheSystemsSleepAndWakeReachTheAudioFamilyFrontEnd) {
  IOUSBHostDevice* device = plug(kext_test::makeQK20(0, velmor_ids::kQK20AudioFamilyRelease));
  ASSERT_NE(device, nullptr);
  auto* driver = OSDynamicCast(IOAudioDevice, childOfClass(device, "VelmorUSBAudioDevice2"));
  ASSERT_NE(driver, nullptr);
  auto* engine = OSDynamicCast(IOAudioEngine, childOfClass(driver, "VelmorUSBAudioEngine2"));
  ASSERT_NE(engine, nullptr);
  const UInt32 changes = engine->getCompletedConfigurationChanges();
  systemSleep();
  EXPECT_EQ(driver->getPowerState(), kIOAudioDeviceSleep);
  systemWake();
  EXPECT_EQ(driver->getPowerState(), kIOAudioDeviceActive);
  EXPECT_EQ(engine->getCompletedConfigurationChanges(), changes + 1)
      << "sleep opened a change that wake completed";
}

struct FailedStartCase {
  const char* name;
  platform::kernel::faults::Kind fault;
};

class FailedAudioFamilyStartTest : public DriverTest,
                                   public testing::WithParamInterface<FailedStartCase> {};

// The audio family front-end fails after its engine was activated; the
// next personality takes the device, so the audio server plug-in keeps it.
TEST_P(FailedAudioFamilyStartTest, TheUserClientFrontEndTakesTheDevice) {
  platform::kernel::faults::failNext(GetParam().fault);
  IOUSBHostDevice* device = plug(kext_test::makeQK20(0, velmor_ids::kQK20AudioFamilyRelease));
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(publishedServices("VelmorUSBAudioEngine2"), 0);
  EXPECT_EQ(driverClassOf(device), "VelmorUSBAudioDevice3");
  EXPECT_EQ(userClientDevices(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FailedAudioFamilyStartTest,
    testing::Values(FailedStartCase{"TimerSource", platform::kernel::faults::Kind::TimerSource},
                    FailedStartCase{"StatusThreadCall", platform::kernel::faults::Kind::ThreadCall},
                    FailedStartCase{"FirstInterruptRead", platform::kernel::faults::Kind::PipeIO}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
