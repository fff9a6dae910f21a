// The audio server over the staged bundles of the simulated computer: it
// loads this plug-in from the HAL folder, and a DAW host's device
// information plug-in reads the name of a device the server publishes
// through the same HAL client calls as any client.
#include <gtest/gtest.h>

#include "ServedPlugIn.h"
#include "TestDawHost.h"

namespace {

using namespace host;

TEST(ServedBundlesTest, TheServerLoadsTheStagedPlugInFromTheHALFolder) {
  ServedPlugIn served({VQUSBAUDIO_BUNDLE});
  EXPECT_EQ(served.server->loadPlugIns(), 1);
  // No kernel device is plugged in: the plug-in publishes none.
  EXPECT_TRUE(served.registry.devices().empty());
}

TEST(ServedBundlesTest, TheDawHostReadsThePublishedDevicesName) {
  ServedPlugIn served({VQUSBAUDIO_BUNDLE, TEST_HAL_PLUGIN});
  ASSERT_EQ(served.server->loadPlugIns(), 2);
  const AudioObjectID device = served.deviceWithUID("TestHAL:1");
  ASSERT_NE(device, kAudioObjectUnknown);

  TestDawHost daw(ASIOINFO_BUNDLE);
  ASSERT_TRUE(daw.load()) << daw.error();
  void* factory = daw.getPluginFactory();
  ASSERT_NE(factory, nullptr);
  void* info = nullptr;
  ASSERT_EQ(table<FactoryTable>(factory).createInstance(factory, kInfoClass.data(),
                                                        kITessivarInfo.data(), &info),
            0);
  uint8_t bytes[3] = {0xA5, 0xA5, 0xA5};
  // "Quenhardt TK9X" is in the plug-in's table of device names.
  EXPECT_EQ(table<InfoTable>(info).getDeviceInfo(info, device, bytes), 0);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[1], 1);
  EXPECT_EQ(bytes[2], 0);
  EXPECT_EQ(release(info), 0u);
  EXPECT_EQ(release(factory), 0u);
}

}  // namespace
