// The device list bridge where no bulk library is installed.

#include <BulkLibraries.h>
#include <BulkNotificationBridge.h>
#include <InstanceManager.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TemporaryRoot.h"

namespace {

// Records the bridge's calls instead of building instances.
class RecordingManager : public InstanceManager {
 public:
  RecordingManager() : InstanceManager(nullptr) {}

  bool onBulkDevConnectionChangeStart() override {
    calls.push_back("start");
    return true;
  }
  bool onBulkDevConnected(int, int, IUsbBulkDev* device, IUsbBulk*, int) override {
    calls.push_back("connected");
    if (device != nullptr) device->Release();
    return true;
  }
  bool onBulkDevDisconnected(int, int, std::wstring) override {
    calls.push_back("disconnected");
    return true;
  }
  bool onBulkDevConnectionChangeEnd() override {
    calls.push_back("end");
    return true;
  }

  std::vector<std::string> calls;
};

TEST(DeviceListBridge, AnUpdateWithNoLibraryLoadedReportsTwoEmptyChanges) {
  TemporaryRoot root;
  RecordingManager manager;
  BulkNotificationBridge bridge(&manager);
  EXPECT_EQ(g_bulkLibPlugins[0], nullptr);
  EXPECT_EQ(g_bulkLibPlugins[1], nullptr);
  const std::vector<std::string> emptyChanges = {"start", "end", "start", "end"};
  // The first idle lists what is connected: nothing, as an unchanged list.
  bridge.idle();
  EXPECT_EQ(manager.calls, emptyChanges);
  EXPECT_TRUE(bridge.devices().empty());
  // Without news an idle does nothing.
  bridge.idle();
  EXPECT_EQ(manager.calls, emptyChanges);
}

}  // namespace
