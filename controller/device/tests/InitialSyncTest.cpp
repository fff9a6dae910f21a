// The initial synchronisation of a mixer whose every setting was changed
// before it was plugged in, through the real bulk plug-in and the device
// layer: the computer ends up holding what the mixer holds, the live items no
// dump carries included, or, when the dump never comes in whole, offers no
// device at all.

#include <ModelInterfaces.h>

#include <algorithm>
#include <cstdlib>

#include "ChangedSettings.h"
#include "DeviceLayerRig.h"
#include "SameMemory.h"

namespace devicetest {
namespace {

// strm_out_mute, strm_mode.
constexpr uint16_t kUndumped[] = {275, 279};

class InitialSync : public DeviceLayerTest, public testing::WithParamInterface<MixerModel> {
 protected:
  void plugChanged() {
    mixer = plugMixer(GetParam().name);
    changeEverySetting(*mixer.mixer);
  }
  bool saw(const std::string& line) {
    const auto& lines = app->observer().lines;
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // The bound instance is offered and has had the last answer of the sync.
  bool synchronised() {
    return app->bound() != nullptr && app->bound()->isAvailable() &&
           saw("model " + std::to_string(mixer.mixer->profile().modelId));
  }
  void expectTheMixersValues() {
    IMemAPI& memory = *app->bound()->mem();
    mixertest::expectSameMemory(memory, *mixer.mixer);
    for (uint16_t id : kUndumped) {
      int32_t held = 0;
      int32_t fallback = 0;
      ASSERT_EQ(memory.GetPrm(id, 0, &held, 0), S_OK);
      ASSERT_EQ(memory.GetPrmDef(id, 0, &fallback), S_OK);
      EXPECT_EQ(std::optional(held), mixer.mixer->parameter(id, 0)) << "id " << id;
      EXPECT_NE(held, fallback) << "id " << id;
    }
  }
  // How often the computer asked the mixer for all its data.
  size_t dumpRequests() {
    const bulktest::Bytes sent = mixer.side->joined();
    const bulktest::Bytes request = allDataRequest();
    size_t found = 0;
    for (auto at = sent.begin();
         (at = std::search(at, sent.end(), request.begin(), request.end())) != sent.end(); ++at) {
      ++found;
    }
    return found;
  }
  // The bytes of the all-data request, as the plug-in's protocol writes them.
  bulktest::Bytes allDataRequest() {
    IModelProtocol* protocol = nullptr;
    if (!createModelProtocol(protocol, app->bound()->mem())) return {};
    uint8_t* bytes = nullptr;
    uint32_t length = 0;
    protocol->write(bytes, length, CMD_REQUEST_ALL_DATA, nullptr, 0);
    bulktest::Bytes request(bytes, bytes + length);
    std::free(bytes);
    deleteModelProtocol(protocol);
    return request;
  }

  PluggedMixer mixer;
};

TEST_P(InitialSync, EveryValueEqualsTheMixers) {
  plugChanged();
  startApplication();
  ASSERT_TRUE(runUntil([&] { return synchronised(); }));
  expectTheMixersValues();
  EXPECT_EQ(dumpRequests(), 1u);
}

TEST_P(InitialSync, ADumpRefusedOnceIsAskedForAgainAndTheValuesStillMatch) {
  plugChanged();
  mixer.mixer->setFaults({.badChecksumDumps = 1});
  startApplication();
  ASSERT_TRUE(runUntil([&] { return synchronised(); }));
  expectTheMixersValues();
  EXPECT_EQ(dumpRequests(), 2u);
  EXPECT_EQ(app->restarts(), 0);
}

// Every dump refused: the retries run out, the instance is never offered
// (no firmware version, not available), and the application's wait for a
// synchronised device restarts the layer as for any failed sync.
TEST_P(InitialSync, ADumpRefusedEveryTimeOffersNoDeviceWithDefaultValues) {
  plugChanged();
  mixer.mixer->setFaults({.badChecksum = true});
  startApplication();
  ASSERT_TRUE(runUntil([&] { return app->restarts() == 1 && app->bound() != nullptr; }));
  runFor(2 * TestApplication::kFirmwareWaitMs * kMs);
  ASSERT_NE(app->bound(), nullptr);
  EXPECT_FALSE(app->bound()->isAvailable());
  EXPECT_EQ(app->bound()->getFirmwareVersion(), "");
  EXPECT_FALSE(saw("available 1"));
  EXPECT_FALSE(saw("all data"));
  EXPECT_EQ(dumpRequests(), 2 * size_t(1 + AsyncHandler::kAllDataRetries));
}

// The model protocol's messages through the real bulk plug-in and the
// mixer's replies cut, padded and spread over deliveries: the sync is whole.
TEST_P(InitialSync, RepliesSplitAndPaddedAnyWayAreReadAndApplied) {
  const struct {
    const char* what;
    sim::MixerFaults faults;
  } cases[] = {
      {"seven-byte deliveries", {.deliveryLimit = 7}},
      {"split inside every message", {.splitAt = {1, 5, 9, 300}}},
      {"garbage before every message", {.garbage = {0x01, 0x7E, 0xF7, 0x00}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    plugChanged();
    mixer.mixer->setFaults(c.faults);
    startApplication();
    ASSERT_TRUE(runUntil([&] { return synchronised(); }));
    expectTheMixersValues();
    stopApplication();
    unplug(bulktest::kLocation);
  }
}

// Replies under another maker's id are not the mixer's: nothing is applied.
TEST_P(InitialSync, RepliesOfAnotherMakerAreNotTaken) {
  plugChanged();
  mixer.mixer->setFaults({.makerId = 0x43});
  startApplication();
  ASSERT_TRUE(runUntil([&] { return app->restarts() == 1 && app->bound() != nullptr; }));
  EXPECT_FALSE(app->bound()->isAvailable());
  EXPECT_FALSE(saw("all data"));
}

// Pulled out while its port is open and plugged in again: the new instance
// synchronises afresh from the mixer it finds.
TEST_P(InitialSync, AMixerUnpluggedWhileItsPortIsOpenAndPluggedInAgainSynchronisesAfresh) {
  plugChanged();
  startApplication();
  ASSERT_TRUE(runUntil([&] { return synchronised(); }));
  unplug(bulktest::kLocation);
  ASSERT_TRUE(runUntil([&] { return app->bound() == nullptr; }));
  app->observer().lines.clear();
  mixer = plugMixer(GetParam().name);
  changeEverySetting(*mixer.mixer);
  ASSERT_TRUE(runUntil([&] { return synchronised(); }));
  expectTheMixersValues();
}

INSTANTIATE_TEST_SUITE_P(Models, InitialSync, testing::ValuesIn(kBothModels), modelName);

}  // namespace
}  // namespace devicetest
