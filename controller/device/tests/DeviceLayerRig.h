#pragma once
// The device layer as the application runs it: a Qt main thread on the
// foundation's event dispatcher and virtual time, the bulk plug-in installed
// where the layer looks for it, and simulated mixers plugged into the bulk
// plug-in's test computer.

#include <Instance.h>
#include <gtest/gtest.h>
#include <sim/SimulatedMixer.h>

#include <QCoreApplication>
#include <memory>
#include <ostream>
#include <string>

#include "BulkTestRig.h"
#include "DeviceSides.h"
#include "MainLoop.h"
#include "TestApplication.h"

namespace devicetest {

inline constexpr uint16_t kQK10 = DEVICE_TEST_QK10_PRODUCT_ID;
inline constexpr uint16_t kQK20 = DEVICE_TEST_QK20_PRODUCT_ID;
inline constexpr uint32_t kSecondLocation = 0x14200000;

// The model a test made for both mixers runs with.
struct MixerModel {
  const char* name;
};
inline constexpr MixerModel kBothModels[] = {{"QK10"}, {"QK20"}};

inline void PrintTo(const MixerModel& model, std::ostream* os) {
  *os << model.name;
}

inline std::string modelName(const testing::TestParamInfo<MixerModel>& info) {
  return info.param.name;
}

// One plugged mixer and what it received from the computer.
struct PluggedMixer {
  std::shared_ptr<sim::SimulatedMixer> mixer;
  std::shared_ptr<bulktest::RecordingSide> side;
  std::unique_ptr<PublishedDevice> audio;
};

class DeviceLayerTest : public bulktest::BulkTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A mixer of the model ("QK10", "QK20") at the location, with its Core
  // Audio device; an empty serial number makes it go by its location.
  PluggedMixer plugMixer(const std::string& model, uint32_t location = bulktest::kLocation,
                         const std::string& serialNumber = "");
  // The application double, started on the main thread.
  void startApplication();
  void stopApplication();

  std::unique_ptr<QCoreApplication> qtApp;
  std::unique_ptr<TestApplication> app;
};

}  // namespace devicetest
