// A mixer plugged into the simulated computer, as the application sees it
// through the device layer: the real bulk plug-in over the Core MIDI stand-in,
// a simulated mixer, the model plug-in of the application's bundle, all on a
// Qt main thread on virtual time.

#include <algorithm>

#include "ChangedSettings.h"
#include "DeviceLayerRig.h"
#include "SameMemory.h"

namespace devicetest {
namespace {

constexpr int kVendorOther = 0x1234;

// The application logs "start" and "end" around one change of the instance list, with a line
// between them for each instance that came or went.
const std::vector<std::string> kAdded = {"start", "added", "end"};
const std::vector<std::string> kRemoved = {"start", "removed", "end"};

// Appends the parts in order, so that an expected log can be put together from whole changes.
std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Looks for the whole line at any position, so a line from an earlier connection counts too until
// the list is cleared.
bool saw(const RecordingInstanceObserver& observer, const std::string& line) {
  return std::find(observer.lines.begin(), observer.lines.end(), line) != observer.lines.end();
}

class PlugMixer : public DeviceLayerTest, public testing::WithParamInterface<MixerModel> {
 protected:
  // Until the bound instance has had the mixer's answers to the initial sync.
  bool synchronised() {
    // The bound instance is checked first because it is null before the first arrival and after a
    // removal. The last two conditions read the observer's log, which keeps growing: a test that
    // waits a second time has to clear it first.
    return app->bound() != nullptr && app->bound()->isAvailable() &&
           saw(app->observer(), "all data") &&
           saw(app->observer(), "model " + std::to_string(mixer.mixer->profile().modelId));
  }

  // Holds the plugged mixer for the whole test, since synchronised() reads its profile. Each test
  // must fill it before waiting.
  PluggedMixer mixer;
};

TEST_P(PlugMixer, TheWholeMemoryArrivesAndUnplugAnnouncesTheRemoval) {
  mixer = plugMixer(GetParam().name);
  // Settings made on the mixer before the computer saw it, every one of them.
  changeEverySetting(*mixer.mixer);
  // Started only after the settings were changed, so they can reach the application only through
  // the initial sync and not as single changes.
  startApplication();
  ASSERT_TRUE(runUntil([&] { return synchronised(); }));

  EXPECT_EQ(app->events, kAdded);
  Instance& instance = *app->bound();
  // The model library shows the version records' padding as blanks.
  std::string shownVersion = mixer.mixer->profile().firmwareVersion;
  std::replace(shownVersion.begin(), shownVersion.end(), '\0', ' ');
  EXPECT_EQ(instance.getFirmwareVersion(), shownVersion);
  EXPECT_EQ(instance.getAsioVID(), bulktest::kVendor);
  EXPECT_FALSE(instance.getAsioDevPath().empty());
  EXPECT_FALSE(instance.isAsioAudioActive());
  EXPECT_EQ(instance.getAsioPID(), std::string(GetParam().name) == "QK10" ? kQK10 : kQK20);
  EXPECT_EQ(instance.getAsioSampleRate(), 48000u);
  EXPECT_EQ(instance.countAsioInputChannels(), 2);
  EXPECT_EQ(instance.countAsioOutputChannels(), 4);
  EXPECT_EQ(instance.libraryIndex(), 0);
  mixertest::expectSameMemory(*instance.mem(), *mixer.mixer);

  unplug(bulktest::kLocation);
  ASSERT_TRUE(runUntil([&] { return app->bound() == nullptr; }));
  // The bound instance is gone before the change is necessarily complete. The extra time lets the
  // closing "end", and any unwanted further event, reach the log before it is compared.
  runFor(10 * kMs);
  EXPECT_EQ(app->events, joined({kAdded, kRemoved}));
  EXPECT_TRUE(app->manager().instances().empty());
}

TEST_P(PlugMixer, AMixerUnpluggedAndPluggedInBeforeIdleIsRebuiltWithTheNewDevice) {
  mixer = plugMixer(GetParam().name);
  startApplication();
  ASSERT_TRUE(runUntil([&] { return synchronised(); }));
  // Without this the second wait would be met by the lines of the first connection.
  app->observer().lines.clear();

  // Both hot-plug events reach the bridge before its next idle.
  unplug(bulktest::kLocation);
  // Nothing runs between the unplug and this call, so the application gets no chance to handle the
  // departure alone.
  mixer = plugMixer(GetParam().name);
  ASSERT_TRUE(runUntil([&] { return synchronised(); }));
  runFor(10 * kMs);
  // Every change report that finds the same list replaces the instance: a
  // departure, then an arrival, each in a change of its own.
  const std::vector<std::string> replaced = joined({kRemoved, kAdded});
  // Guards the subtraction below, which is unsigned and would wrap for a shorter log.
  ASSERT_GT(app->events.size(), kAdded.size());
  const size_t after = app->events.size() - kAdded.size();
  // The number of replacements is left open, but each must be complete. One replacement is six
  // lines, so a log of nine gives 9 - 3 = 6 and a remainder of 0.
  ASSERT_EQ(after % replaced.size(), 0u) << testing::PrintToString(app->events);
  for (size_t i = 0; i < after; ++i) {
    EXPECT_EQ(app->events[kAdded.size() + i], replaced[i % replaced.size()]) << i;
  }
  ASSERT_EQ(app->manager().instances().size(), 1u);
  mixertest::expectSameMemory(*app->bound()->mem(), *mixer.mixer);
}

TEST_P(PlugMixer, AMixerSilentOnItsVersionRestartsTheLayerOnce) {
  mixer = plugMixer(GetParam().name);
  // Set before the start, so that the layer's first question for the version already stays
  // unanswered.
  mixer.mixer->setFaults({.silentOnVersion = true});
  startApplication();
  ASSERT_TRUE(runUntil([&] { return app->restarts() == 1 && app->bound() != nullptr; }));
  // Twice the firmware wait gives a second restart the time to happen, if the layer were to try
  // one.
  runFor(2 * TestApplication::kFirmwareWaitMs * kMs);
  EXPECT_EQ(app->restarts(), 1);
  EXPECT_NE(app->bound(), nullptr);
  // The instance stays bound after the restart, but without a version it does not count as
  // available.
  EXPECT_FALSE(app->bound()->isAvailable());
  // The restart withdrew the application's registration before the manager
  // terminated, so it heard of no removal.
  EXPECT_EQ(app->events, joined({kAdded, kAdded}));
}

INSTANTIATE_TEST_SUITE_P(Models, PlugMixer, testing::ValuesIn(kBothModels), modelName);

class DeviceChanges : public DeviceLayerTest {};

TEST_F(DeviceChanges, ARunningStateChangeOfTheAudioDeviceReachesTheInstanceObservers) {
  PluggedMixer plugged = plugMixer("QK20");
  startApplication();
  ASSERT_TRUE(runUntil([&] { return app->bound() != nullptr && app->bound()->isAvailable(); }));
  // Drops the start-up lines, so the final comparison can demand exactly one line.
  app->observer().lines.clear();

  const uint32_t running = 1;
  // The new state is stored first and announced afterwards with propertiesChanged. In the other
  // order a listener that reads the property on the announcement would still find the old state.
  plugged.audio->properties().setBytes(
      {kAudioDevicePropertyDeviceIsRunningSomewhere, kAudioObjectPropertyScopeGlobal, 0}, &running,
      sizeof running);
  const AudioObjectPropertyAddress changed = {kAudioDevicePropertyDeviceIsRunningSomewhere,
                                              kAudioObjectPropertyScopeGlobal, 0};
  PublishedDevice::registry().propertiesChanged(plugged.audio->id(), {&changed, 1});
  ASSERT_TRUE(runUntil([&] { return app->bound()->isAsioAudioActive(); }));
  EXPECT_EQ(app->observer().lines, std::vector<std::string>{"active 1"});
}

class TwoMixers : public DeviceLayerTest {};

TEST_F(TwoMixers, TheSameModelTwiceGivesTwoInstancesAndADepartureRemovesOnlyItsOwn) {
  PluggedMixer first = plugMixer("QK20");
  // Two mixers need two locations; the second one is also what the later unplug names.
  PluggedMixer second = plugMixer("QK20", kSecondLocation);
  startApplication();
  ASSERT_TRUE(runUntil([&] { return app->bound() != nullptr && app->bound()->isAvailable(); }));
  runFor(10 * kMs);
  EXPECT_EQ(app->events, (std::vector<std::string>{"start", "added", "added", "end"}));
  // A copy of the list, so that the first instance can still be compared after the manager's own
  // list has shrunk.
  const std::vector<Instance*> instances = app->manager().instances();
  ASSERT_EQ(instances.size(), 2u);
  // Both are the same model, so the device path is what tells the two instances apart.
  EXPECT_NE(instances[0]->getAsioDevPath(), instances[1]->getAsioDevPath());
  EXPECT_EQ(app->bound(), instances[0]);

  unplug(kSecondLocation);
  ASSERT_TRUE(runUntil([&] { return app->manager().instances().size() == 1; }));
  EXPECT_EQ(app->manager().instances()[0], instances[0]);
  EXPECT_EQ(app->bound(), instances[0]);
}

TEST_F(TwoMixers, TerminateAnnouncesEveryRemovalWithoutAChange) {
  PluggedMixer first = plugMixer("QK20");
  PluggedMixer second = plugMixer("QK10", kSecondLocation);
  startApplication();
  ASSERT_TRUE(runUntil([&] { return app->manager().instances().size() == 2; }));
  // Cleared so that the log holds only what terminate announces: two removals without "start" and
  // "end".
  app->events.clear();
  EXPECT_TRUE(onMainAdvancing([&] { return app->manager().terminate(); }));
  EXPECT_EQ(app->events, (std::vector<std::string>{"removed", "removed"}));
  EXPECT_EQ(app->bound(), nullptr);
  EXPECT_TRUE(app->manager().instances().empty());
}

TEST_F(TwoMixers, ADepartureWithOtherIdsStillRemovesTheInstanceOfItsPath) {
  PluggedMixer plugged = plugMixer("QK20");
  startApplication();
  ASSERT_TRUE(runUntil([&] { return app->bound() != nullptr; }));
  // Copied while the instance exists, because the removal below takes the instance away.
  const std::wstring path = app->bound()->getAsioDevPath();
  ASSERT_FALSE(path.empty());

  // The path differs by one character, so nothing is removed and the call returns false. The next
  // call passes the same foreign vendor and product ids with the right path and succeeds: the path
  // alone decides.
  EXPECT_FALSE(app->manager().onBulkDevDisconnected(kVendorOther, kQK10, path + L"x"));
  EXPECT_EQ(app->manager().instances().size(), 1u);
  EXPECT_TRUE(onMainAdvancing(
      [&] { return app->manager().onBulkDevDisconnected(kVendorOther, kQK10, path); }));
  EXPECT_TRUE(app->manager().instances().empty());
  EXPECT_EQ(app->bound(), nullptr);
  // A departure reported directly to the manager logs a bare "removed", without the "start" and
  // "end" of a list change.
  EXPECT_EQ(app->events, joined({kAdded, {"removed"}}));
}

struct SerialCase {
  const char* name;
  const char* serialNumber;
  unsigned short stackId;
};

class StackId : public DeviceLayerTest, public testing::WithParamInterface<SerialCase> {};

// The number after "StackID=" is kept in 16 bits, so 65543 becomes 65543 - 65536 = 7. An empty
// serial number, or one of another form, gives 0.
TEST_P(StackId, ComesFromTheSerialNumberText) {
  PluggedMixer plugged = plugMixer("QK20", bulktest::kLocation, GetParam().serialNumber);
  startApplication();
  ASSERT_TRUE(runUntil([&] { return app->bound() != nullptr; }));
  EXPECT_EQ(app->bound()->getStackId(), GetParam().stackId);
}

INSTANTIATE_TEST_SUITE_P(
    Serials, StackId,
    testing::Values(SerialCase{"Seven", "StackID=7", 7}, SerialCase{"NoSerial", "", 0},
                    SerialCase{"OtherForm", "QK20-0001", 0}, SerialCase{"Cut", "StackID=65543", 7}),
    [](const testing::TestParamInfo<SerialCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace devicetest
