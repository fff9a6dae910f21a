// Nothing the manager is handed keeps the bulk library alive: a device it
// builds no instance for gives its reference back at once, and once the
// application has stopped no object of the library is left.

#include <dlfcn.h>

#include <atomic>
#include <string>

#include "CountedBulkDevice.h"
#include "DeviceLayerRig.h"

namespace devicetest {
namespace {

constexpr uint16_t kUnservedProduct = 0x0199;

// A bulk device whose ports cannot be opened.
class UnopenableDevice : public CountedBulkDevice {
 public:
  HRESULT GetPorts(uint32_t* count) override {
    *count = 1;
    return S_OK;
  }
};

// The bulk plug-in's count of its live library objects.
int32_t* libraryObjects() {
  const std::string executable =
      std::string(USBBULK_BUNDLE_DIR) + "/Contents/MacOS/VelmorQuenhardtUSBBulk";
  void* handle = dlopen(executable.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return nullptr;
  auto* count = static_cast<int32_t*>(dlsym(handle, "g_cComponents"));
  dlclose(handle);
  return count;
}

class References : public DeviceLayerTest {};

TEST_F(References, ADeviceWithoutAModelPlugInIsReleasedAndNotAnnounced) {
  startApplication();
  UnopenableDevice device;
  EXPECT_FALSE(
      app->manager().onBulkDevConnected(bulktest::kVendor, kUnservedProduct, &device, nullptr, 0));
  EXPECT_EQ(device.references, 0);
  EXPECT_TRUE(app->events.empty());
}

TEST_F(References, AnInstanceWhosePortDoesNotOpenIsReleasedAndNotAnnounced) {
  startApplication();
  UnopenableDevice device;
  EXPECT_FALSE(onMainAdvancing([&] {
    return app->manager().onBulkDevConnected(bulktest::kVendor, kQK20, &device, nullptr, 0);
  }));
  EXPECT_EQ(device.references, 0);
  EXPECT_TRUE(app->manager().instances().empty());
  EXPECT_TRUE(app->events.empty());
}

TEST_F(References, NoLibraryObjectOutlivesTheStoppedApplication) {
  writeModels({bulktest::model(kQK10), bulktest::model(kQK20), bulktest::model(kUnservedProduct)});
  PluggedMixer mixer = plugMixer("QK20");
  plug(profile(kUnservedProduct, kSecondLocation, "QK20"),
       {std::make_shared<bulktest::RecordingSide>()});
  startApplication();
  ASSERT_TRUE(runUntil([&] { return app->bound() != nullptr && app->bound()->isAvailable(); }));
  EXPECT_EQ(app->manager().instances().size(), 1u);
  const int32_t* objects = libraryObjects();
  ASSERT_NE(objects, nullptr);
  EXPECT_GT(*objects, 0);
  stopApplication();
  EXPECT_EQ(*objects, 0);
}

TEST_F(References, AManagerDeletedWithoutTerminateStillReleasesEverything) {
  PluggedMixer mixer = plugMixer("QK20");
  InstanceManager* manager = nullptr;
  ASSERT_TRUE(ClassFactory::create(manager, nullptr, nullptr));
  ASSERT_TRUE(onMainAdvancing([&] { return manager->initialize(); }));
  EXPECT_FALSE(manager->initialize());
  ASSERT_TRUE(runUntil([&] { return manager->instances().size() == 1; }));
  const int32_t* objects = libraryObjects();
  ASSERT_NE(objects, nullptr);
  EXPECT_GT(*objects, 0);
  onMainAdvancing([&] { delete manager; });
  EXPECT_EQ(*objects, 0);
}

}  // namespace
}  // namespace devicetest
