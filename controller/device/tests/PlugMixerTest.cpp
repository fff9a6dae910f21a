// A mixer plugged into the simulated computer, as the application sees it
// through the device layer: the real bulk plug-in over the Core MIDI stand-in,
// a simulated mixer, the model plug-in of the application's bundle, all on a
// Qt main thread on virtual time.

#include <algorithm>

#include "DeviceLayerRig.h"

namespace devicetest {
namespace {

const std::vector<std::string> kAdded = {"start", "added", "end"};
const std::vector<std::string> kRemoved = {"start", "removed", "end"};

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

bool saw(const RecordingInstanceObserver& observer, const std::string& line) {
  return std::find(observer.lines.begin(), observer.lines.end(), line) != observer.lines.end();
}

struct MixerModel {
  const char* name;
};

void PrintTo(const MixerModel& model, std::ostream* os) {
  *os << model.name;
}

class PlugMixer : public DeviceLayerTest, public testing::WithParamInterface<MixerModel> {
 protected:
  // Until the bound instance has had the mixer's answers to the initial sync.
  bool synchronised() {
    return app->bound() != nullptr && app->bound()->isAvailable() &&
           saw(app->observer(), "all data") &&
           saw(app->observer(), "model " + std::to_string(mixer.mixer->profile().modelId));
  }

  PluggedMixer mixer;
};

TEST_P(PlugMixer, TheWholeMemoryArrivesAndUnplugAnnouncesTheRemoval) {
  mixer = plugMixer(GetParam().name);
  // Settings made on the mixer before the computer saw it.
  ASSERT_TRUE(mixer.mixer->turnKnob(233, 0, 12));
  ASSERT_TRUE(mixer.mixer->turnKnob(3, 0, 77));
  startApplication();
  ASSERT_TRUE(runUntil([&] { return synchronised(); }));

  EXPECT_EQ(app->events, kAdded);
  Instance& instance = *app->bound();
  EXPECT_EQ(instance.getFirmwareVersion(), mixer.mixer->profile().firmwareVersion);
  EXPECT_EQ(instance.getAsioPID(), std::string(GetParam().name) == "QK10" ? kQK10 : kQK20);
  EXPECT_EQ(instance.getAsioSampleRate(), 48000u);
  EXPECT_EQ(instance.countAsioInputChannels(), 2);
  EXPECT_EQ(instance.countAsioOutputChannels(), 4);
  EXPECT_EQ(instance.libraryIndex(), 0);
  expectSameMemory(instance, *mixer.mixer);

  unplug(bulktest::kLocation);
  ASSERT_TRUE(runUntil([&] { return app->bound() == nullptr; }));
  runFor(10 * kMs);
  EXPECT_EQ(app->events, joined({kAdded, kRemoved}));
  EXPECT_TRUE(app->manager().instances().empty());
}

INSTANTIATE_TEST_SUITE_P(Models, PlugMixer, testing::Values(MixerModel{"QK10"}, MixerModel{"QK20"}),
                         [](const testing::TestParamInfo<MixerModel>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace devicetest
