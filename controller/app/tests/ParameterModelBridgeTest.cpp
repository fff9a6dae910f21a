// The bridge over a simulated mixer: binding, the first firmware version,
// a second mixer, unplugging, the validity check and the observer registries.

#include <PlatformClock/PlatformClock.h>

#include <QSignalSpy>
#include <algorithm>
#include <functional>
#include <utility>

#include "BridgeRig.h"

namespace apptest {
namespace {

using devicetest::PluggedMixer;
using sim::mixer::HostRequestKind;

// The bit pattern 0x80000000 is the lowest int, -2147483648. The literal is unsigned, so the
// conversion is written out.
constexpr int kFailure = int(0x80000000u);

// The name selects the simulated mixer to plug in, and productId is what the bridge must then
// report for it.
struct MixerModel {
  const char* name;
  uint16_t productId;
};

// GoogleTest finds this overload through the namespace and prints the model's name for a failing
// parameter instead of its raw bytes.
void PrintTo(const MixerModel& model, std::ostream* os) {
  *os << model.name;
}

// Nothing is plugged in or started by the fixture, because the tests differ in when they plug the
// mixer, start the bridge and register the observers.
class BridgeOverMixer : public BridgeTest, public testing::WithParamInterface<MixerModel> {
 protected:
  // One observer in each registry, registered before the device is ready.
  void registerObservers() {
    // The order of registration across the registries matches the order in the expected logs:
    // parameter, meter, preset. Without a ready device, registering logs nothing.
    onMainAdvancing([&] {
      bridge->addObserver(&parameter, ParameterID::PARAM_MIC_LEVEL, 0);
      bridge->addMeterObserver(&meter, MeterDataID::PARAM_MIC_INPUT, 0);
      bridge->addPresetObserver(&preset, PresetNameID::PARAM_MIC_EQ_NAME);
    });
  }

  // Must stay above the observers: they take a reference to it in their initialisers, so it has to
  // be built before them and destroyed after them.
  std::vector<std::string> log;
  LoggingObserver parameter{"parameter", log};
  LoggingObserver meter{"meter", log};
  LoggingObserver preset{"preset", log};
};

TEST_P(BridgeOverMixer, BindsThenTellsTheObserversAtTheFirstFirmwareVersion) {
  PluggedMixer mixer = plugMixer(GetParam().name);
  startBridge();
  registerObservers();
  // The first signal comes with the binding and the second with the first firmware version. The
  // bridge is already valid at the first one, but the observers hear nothing before the second.
  ASSERT_TRUE(runUntil([&] { return addRemoveSignals >= 1; }));
  EXPECT_TRUE(bridge->instanceValid());
  EXPECT_EQ(bridge->productId(), GetParam().productId);
  ASSERT_TRUE(runUntil([&] { return ready(); }));
  EXPECT_EQ(log, (std::vector<std::string>{"parameter added", "meter added", "preset added"}));
  // Extra time in which a third signal or a repeated notification would show.
  runFor(500 * kMs);
  EXPECT_EQ(addRemoveSignals, 2);
  EXPECT_TRUE(bridge->instanceValid());
  // The simulated mixers' records, as the device layer shows them.
  EXPECT_EQ(bridge->firmwareVersion(ParameterModelBridge::BootID).toString(), "V1.00");
  EXPECT_EQ(bridge->firmwareVersion(ParameterModelBridge::MainID).toString(),
            GetParam().name == std::string("QK10") ? "V1.20" : "V2.10");
  EXPECT_NE(bridge->getIValue(ParameterID::PARAM_MIC_LEVEL, 0), nullptr);
  EXPECT_NE(bridge->getMeterIValue(MeterDataID::PARAM_MIC_INPUT, 0, false), nullptr);
  EXPECT_NE(bridge->mem(), nullptr);
  EXPECT_NE(bridge->info(), nullptr);
}

// The application's bridge: its device layer looks for mixers only once the
// shell asks and nothing holds the start.
TEST_P(BridgeOverMixer, ADeferredDeviceLayerFindsTheMixerOnceStarted) {
  PluggedMixer mixer = plugMixer(GetParam().name);
  // The setting is static, so it is put back right after startBridge; otherwise later bridges in
  // this process would wait as well.
  ParameterModelBridge::setDeviceLayerStartDeferred(true);
  startBridge();
  ParameterModelBridge::setDeviceLayerStartDeferred(false);
  registerObservers();
  runFor(2000 * kMs);
  EXPECT_EQ(addRemoveSignals, 0);
  EXPECT_FALSE(bridge->instanceValid());
  // A silent bridge alone would not prove the point: the mixer must not have been asked anything
  // either.
  EXPECT_TRUE(requestsIn(mixer.side->joined()).empty());
  // Asked while held (the audio server still starting), it starts on release.
  ParameterModelBridge::holdDeviceLayerStart();
  // The request falls into the hold and is remembered, so the release further down starts the
  // layer without a second call.
  onMainAdvancing([&] { bridge->startDeviceLayer(); });
  runFor(1000 * kMs);
  EXPECT_EQ(addRemoveSignals, 0);
  EXPECT_TRUE(requestsIn(mixer.side->joined()).empty());
  onMainAdvancing([] { ParameterModelBridge::releaseDeviceLayerStart(); });
  ASSERT_TRUE(runUntil([&] { return ready(); }));
  EXPECT_EQ(log, (std::vector<std::string>{"parameter added", "meter added", "preset added"}));
  runFor(500 * kMs);
  EXPECT_EQ(addRemoveSignals, 2);
  // A single version request shows that asking and releasing together started the layer once.
  EXPECT_EQ(countOf(requestsIn(mixer.side->joined()), HostRequestKind::GetVersion), 1u);
}

TEST_P(BridgeOverMixer, UnpluggingTellsEveryRegistryAndClearsTheBinding) {
  PluggedMixer mixer = plugMixer(GetParam().name);
  startBridge();
  registerObservers();
  ASSERT_TRUE(runUntil([&] { return ready(); }));
  // Drops the "added" entries, so the comparison below covers the unplugging alone.
  log.clear();
  unplug(bulktest::kLocation);
  // The third signal is the removal, after the binding and the first firmware version.
  ASSERT_TRUE(runUntil([&] { return addRemoveSignals == 3; }));
  EXPECT_EQ(log,
            (std::vector<std::string>{"parameter removed", "meter removed", "preset removed"}));
  EXPECT_FALSE(bridge->instanceValid());
  EXPECT_EQ(bridge->productId(), 0);
  EXPECT_EQ(bridge->getIValue(ParameterID::PARAM_MIC_LEVEL, 0), nullptr);
  EXPECT_EQ(boundModel(), nullptr);
  EXPECT_EQ(bridge->firmwareVersion(ParameterModelBridge::BootID).toString(), "");
}

TEST_P(BridgeOverMixer, ASecondMixerIsDroppedAndNotBoundWhenTheFirstLeaves) {
  PluggedMixer first = plugMixer(GetParam().name);
  startBridge();
  ASSERT_TRUE(runUntil([&] { return ready(); }));
  // The second mixer is a QK20 at another location. In the QK10 run the product id therefore also
  // tells which of the two is bound.
  PluggedMixer second = plugMixer("QK20", devicetest::kSecondLocation, "SECOND");
  runFor(2000 * kMs);
  EXPECT_EQ(addRemoveSignals, 2);
  EXPECT_EQ(bridge->productId(), GetParam().productId);
  unplug(bulktest::kLocation);
  ASSERT_TRUE(runUntil([&] { return addRemoveSignals == 3; }));
  // The second mixer is still plugged in during this time; it was dropped when it arrived and must
  // not be taken up now that the place is free.
  runFor(5000 * kMs);
  EXPECT_EQ(addRemoveSignals, 3);
  EXPECT_FALSE(bridge->instanceValid());
  EXPECT_EQ(bridge->productId(), 0);
  EXPECT_EQ(boundModel(), nullptr);
}

TEST_P(BridgeOverMixer, WithoutAFirmwareVersionTheLayerRestartsOnceAfter3000Ms) {
  PluggedMixer mixer = plugMixer(GetParam().name);
  // The mixer can be bound but gives no firmware version, so the bridge stays at its first signal
  // until the validity check runs out.
  mixer.mixer->setFaults(sim::MixerFaults{.silentOnVersion = true});
  startBridge();
  registerObservers();
  ASSERT_TRUE(runUntil([&] { return addRemoveSignals >= 1; }));
  const uint64_t bound = platform::clock::nowNanos();
  ASSERT_TRUE(runUntil([&] { return addRemoveSignals >= 2; }));
  // The check unbinds (the second signal), then the layer finds the mixer anew.
  const uint64_t took = platform::clock::nowNanos() - bound;
  // kMs converts milliseconds to the clock's nanoseconds. The lower bound rules out an early
  // check, and the 100 ms above it leave room for polling.
  EXPECT_GE(took, 3000 * kMs);
  EXPECT_LT(took, 3100 * kMs);
  // The observers are told of a removal without ever having been told of an arrival, since that
  // waits for the firmware version.
  EXPECT_EQ(log,
            (std::vector<std::string>{"parameter removed", "meter removed", "preset removed"}));
  ASSERT_TRUE(runUntil([&] { return addRemoveSignals >= 3; }));
  EXPECT_TRUE(bridge->instanceValid());
  // Long enough for three more periods of 3000 ms, so a check that kept repeating would give
  // further signals and version requests.
  runFor(10'000 * kMs);
  // Two initial synchronisations reached the mixer; the second silence
  // leaves the device bound, the observers never told, and no third start.
  EXPECT_EQ(countOf(requestsIn(mixer.side->joined()), HostRequestKind::GetVersion), 2u);
  EXPECT_EQ(addRemoveSignals, 3);
  EXPECT_TRUE(bridge->instanceValid());
  EXPECT_EQ(bridge->productId(), GetParam().productId);
  EXPECT_EQ(log.size(), 3u);
}

TEST_P(BridgeOverMixer, TheCheckAndTheMeterTickFollowTheirIntervals) {
  // The intervals are static. The destructor restores the defaults even when an ASSERT returns
  // from the test early, and the object comes before startBridge so the bridge runs with the short
  // values.
  struct Intervals {
    Intervals() { ParameterModelBridge::setIntervalsForTesting(1000, 10); }
    ~Intervals() {
      ParameterModelBridge::setIntervalsForTesting(ParameterModelBridge::kValidityCheckMs,
                                                   ParameterModelBridge::kMeterIntervalMs);
    }
  } intervals;
  PluggedMixer mixer = plugMixer(GetParam().name);
  mixer.mixer->setFaults(sim::MixerFaults{.silentOnVersion = true});
  startBridge();
  QSignalSpy ticks(bridge.get(), &ParameterModelBridge::updateQKMeter);
  ASSERT_TRUE(runUntil([&] { return addRemoveSignals >= 1; }));
  const uint64_t bound = platform::clock::nowNanos();
  // Counting starts at the binding; ticks that came while waiting for it are thrown away.
  ticks.clear();
  runFor(500 * kMs);
  // 500 ms at 10 ms each make 50 ticks; the bounds allow for the edges of the window.
  EXPECT_GE(ticks.count(), 48);
  EXPECT_LE(ticks.count(), 51);
  ASSERT_TRUE(runUntil([&] { return addRemoveSignals >= 2; }));
  const uint64_t took = platform::clock::nowNanos() - bound;
  EXPECT_GE(took, 1000 * kMs);
  EXPECT_LT(took, 1100 * kMs);
}

INSTANTIATE_TEST_SUITE_P(Models, BridgeOverMixer,
                         testing::Values(MixerModel{"QK20", devicetest::kQK20},
                                         MixerModel{"QK10", devicetest::kQK10}),
                         [](const testing::TestParamInfo<MixerModel>& info) {
                           // The text becomes the end of the test's name, so a model name used
                           // here must be unique and consist of letters, digits and underscores.
                           return std::string(info.param.name);
                         });

class ReadyBridge : public BridgeTest {
 protected:
  // Unlike the parameterised fixture, this one hands the test a bridge that is already bound, so a
  // new key's first observer is told during registration.
  void SetUp() override {
    BridgeTest::SetUp();
    mixer = bindReady();
  }

  PluggedMixer mixer;
  std::vector<std::string> log;
  // Registered until the bridge goes, which tells them.
  LoggingObserver first{"first", log};
  LoggingObserver second{"second", log};
};

TEST_F(ReadyBridge, RegistriesAddAndRemoveByKey) {
  onMainAdvancing([&] {
    EXPECT_EQ(bridge->addObserver(nullptr, ParameterID::PARAM_MIC_LEVEL, 0), kFailure);
    EXPECT_EQ(bridge->addMeterObserver(nullptr, MeterDataID::PARAM_MIC_INPUT, 0), kFailure);
    EXPECT_EQ(bridge->addPresetObserver(nullptr, PresetNameID::PARAM_MIC_EQ_NAME), kFailure);
    // A new key's first observer is told at once; one more under it is not.
    EXPECT_EQ(bridge->addObserver(&first, ParameterID::PARAM_MIC_LEVEL, 0), 0);
    EXPECT_EQ(bridge->addObserver(&second, ParameterID::PARAM_MIC_LEVEL, 0), 0);
    EXPECT_EQ(bridge->addObserver(&second, ParameterID::PARAM_MIC_LEVEL, 0), 0);
    EXPECT_EQ(bridge->addMeterObserver(&second, MeterDataID::PARAM_HDMI_IN, 1), 0);
    EXPECT_EQ(bridge->addPresetObserver(&first, PresetNameID::PARAM_MONITOR_EQ_NAME), 0);
    // The first entry is from the level key, where the two later additions stay silent; the second
    // is from the new meter key and the third from the new preset key.
    EXPECT_EQ(log, (std::vector<std::string>{"first added", "second added", "first added"}));
    // Unknown keys; the same id on another channel is another key.
    EXPECT_EQ(bridge->removeObserver(&first, ParameterID::PARAM_MIC_LEVEL, 1), kFailure);
    EXPECT_EQ(bridge->removeMeterObserver(&first, MeterDataID::PARAM_PC_IN, 0), kFailure);
    EXPECT_EQ(bridge->removePresetObserver(&first, PresetNameID::PARAM_MIC_EQ_NAME), kFailure);
    // Both occurrences go; an observer the entry does not hold is no failure.
    EXPECT_EQ(bridge->removeObserver(&second, ParameterID::PARAM_MIC_LEVEL, 0), 0);
    EXPECT_EQ(bridge->removeObserver(&second, ParameterID::PARAM_MIC_LEVEL, 0), 0);
    EXPECT_EQ(bridge->removeMeterObserver(&second, MeterDataID::PARAM_HDMI_IN, 1), 0);
    // The emptied entries stay: a new observer under them is not told.
    EXPECT_EQ(bridge->addMeterObserver(&first, MeterDataID::PARAM_HDMI_IN, 1), 0);
  });
  log.clear();
  unplug(bulktest::kLocation);
  ASSERT_TRUE(runUntil([&] { return !bridge->instanceValid(); }));
  // The first observer remains under three keys: the level, the HDMI meter and the monitor preset.
  // It is told once for each, while the second has no registration left.
  EXPECT_EQ(log, (std::vector<std::string>{"first removed", "first removed", "first removed"}));
}

struct VersionCase {
  const char* name;
  std::string text;
  std::array<const char*, 4> expected;  // types 0 to 3
};

// A record is a name padded to eight characters followed by a version padded to eight. The type
// picks the name, 0 for BOOT, 1 for MAIN and 2 for DICE, so the order of records does not matter.
// A name without its version, a name in lower case and type 3 all give an empty text.
TEST_F(ReadyBridge, FirmwareVersionReadsTheRecordsInAnyOrder) {
  const std::string inOrder = "BOOT    V1.00   MAIN    V1.50   DICE    V2.00   ";
  const std::string reversed = "DICE    V2.00   MAIN    V1.50   BOOT    V1.00   ";
  const VersionCase cases[] = {
      {"in order", inOrder, {"V1.00", "V1.50", "V2.00", ""}},
      {"reversed", reversed, {"V1.00", "V1.50", "V2.00", ""}},
      {"eight characters", "BOOT    ", {"", "", "", ""}},
      {"empty", "", {"", "", "", ""}},
      {"lower case", "boot    V1.00   ", {"", "", "", ""}},
  };
  // This is the status value firmwareVersion reads, so putting a text here replaces the mixer's
  // own report.
  MyValue* version = statusValue(1, 0);
  ASSERT_NE(version, nullptr);
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(c.name);
    onMainAdvancing([&] { version->setString(c.text.c_str(), false); });
    for (int type = 0; type < 4; ++type) {
      EXPECT_EQ(bridge->firmwareVersion(type).toString().toStdString(), c.expected[size_t(type)])
          << type;
    }
  }
}

// 300 is 256 + 44, so the byte kept for entry 0 is 44.
TEST_F(ReadyBridge, TheHdmiCopyKeepsTheLowEightBits) {
  QSignalSpy received(bridge.get(), &ParameterModelBridge::recievedHDMIInfoSignals);
  onMainAdvancing([&] {
    statusValue(15, 0)->setValue2(300, false);
    statusValue(15, 9)->setValue2(1, true);
  });
  // Two entries were written but only one signal came. It belongs to the last entry, 9, and by
  // then the table also holds entry 0.
  ASSERT_EQ(received.count(), 1);
  EXPECT_EQ(bridge->hdmiInfo()[0], 44);
  EXPECT_EQ(bridge->hdmiInfo()[9], 1);
}

TEST_F(ReadyBridge, TheMixersHdmiReportReachesTheTable) {
  const std::vector<uint8_t> codes = {6, 4, 1, 1, 0, 0, 1, 6, 1, 1};
  QSignalSpy received(bridge.get(), &ParameterModelBridge::recievedHDMIInfoSignals);
  ASSERT_TRUE(mixer.mixer->setHdmiInfo(codes, true));
  ASSERT_TRUE(runUntil([&] { return received.count() > 0; }));
  // Comparing whole vectors checks the table's length of ten together with each code and its
  // position.
  EXPECT_EQ(std::vector<uint8_t>(bridge->hdmiInfo().begin(), bridge->hdmiInfo().end()), codes);
}

TEST_F(ReadyBridge, TheMeterTickComesEvery50MsWhileBound) {
  QSignalSpy ticks(bridge.get(), &ParameterModelBridge::updateQKMeter);
  runFor(1000 * kMs);
  // 1000 ms at 50 ms each make 20 ticks, with one allowed either way.
  EXPECT_GE(ticks.count(), 19);
  EXPECT_LE(ticks.count(), 21);
  unplug(bulktest::kLocation);
  ASSERT_TRUE(runUntil([&] { return !bridge->instanceValid(); }));
  // Ticks from before the unplugging was noticed are dropped, so the zero below is about the
  // unbound time alone.
  ticks.clear();
  runFor(1000 * kMs);
  EXPECT_EQ(ticks.count(), 0);
}

// A parameter observer that acts on the registrations when it is told, and
// leaves them when it goes.
class ActingObserver : public IParameterModelObserver {
 public:
  ActingObserver(std::string name, std::vector<std::string>& log, ParameterModelBridge& bridge)
      : name_(std::move(name)), log_(log), bridge_(bridge) {}
  // Leaves both keys the tests use, whichever it is under; the codes for a key it is not in are
  // ignored. The bridge has to be alive here, so observers must be destroyed before it.
  ~ActingObserver() override {
    bridge_.removeObserver(this, ParameterID::PARAM_MIC_LEVEL, 0);
    bridge_.removeObserver(this, ParameterID::PARAM_MIC_GATE_LEVEL, 0);
  }
  void onInstanceAdded() override { told("added"); }
  void onInstanceRemoved() override { told("removed"); }

  // Runs at the next notification only, whether added or removed, and is empty afterwards.
  std::function<void()> act;

 private:
  void told(const char* what) {
    // Logged before the act runs. The act may delete this observer, so no member may be used after
    // it; the function itself survives in a local variable.
    log_.push_back(name_ + " " + what);
    // Taken out first: the act may end this observer.
    if (const std::function<void()> now = std::exchange(act, nullptr)) now();
  }

  std::string name_;
  std::vector<std::string>& log_;
  ParameterModelBridge& bridge_;
};

TEST_F(ReadyBridge, EveryObserverIsToldOnceWhateverTheHandlersDo) {
  constexpr auto kKey = ParameterID::PARAM_MIC_LEVEL;
  constexpr auto kOtherKey = ParameterID::PARAM_MIC_GATE_LEVEL;
  ActingObserver rekeying("re-keying", log, *bridge);
  ActingObserver next("next", log, *bridge);
  // Allocated with new because it deletes itself during the notification; the victim below is
  // deleted by another observer's handler. Neither may be deleted again at the end of the test.
  auto* selfDestroying = new ActingObserver("self-destroying", log, *bridge);
  ActingObserver destroyer("destroyer", log, *bridge);
  auto* victim = new ActingObserver("victim", log, *bridge);
  ActingObserver twice("twice", log, *bridge);
  ActingObserver twiceRemovedOnce("twice removed once", log, *bridge);
  ActingObserver other("other key", log, *bridge);
  onMainAdvancing([&] {
    // The observers of a key are told in this order, so the victim must come after the destroyer
    // to be gone before its turn.
    for (ActingObserver* observer : {&rekeying, &next, selfDestroying, &destroyer, victim, &twice,
                                     &twice, &twiceRemovedOnce, &twiceRemovedOnce})
      bridge->addObserver(observer, kKey, 0);
    bridge->addObserver(&other, kOtherKey, 0);
    // One call removes both registrations, so this observer must appear in neither log below.
    bridge->removeObserver(&twiceRemovedOnce, kKey, 0);
  });
  // Set once registered: the first observer of a key is told at once.
  rekeying.act = [&] {
    // Moves itself to a key whose observers are told later in the same round; it must not be told
    // a second time there.
    bridge->removeObserver(&rekeying, kKey, 0);
    bridge->addObserver(&rekeying, kOtherKey, 0);
  };
  selfDestroying->act = [selfDestroying] { delete selfDestroying; };
  destroyer.act = [&] { delete victim; };
  log.clear();
  unplug(bulktest::kLocation);
  ASSERT_TRUE(runUntil([&] { return !bridge->instanceValid(); }));
  // Six entries: the victim was deleted before its turn, the observer registered twice is told
  // once, and the re-keyed one does not come up again under its new key.
  EXPECT_EQ(
      log, (std::vector<std::string>{"re-keying removed", "next removed", "self-destroying removed",
                                     "destroyer removed", "twice removed", "other key removed"}));

  // The next mixer binds every observer left, the re-keyed one under its
  // new key.
  log.clear();
  mixer = plugMixer("QK20");
  // Five observers are left: one deleted itself, the victim was deleted and another was taken out
  // beforehand. The extra time after this would reveal a sixth entry.
  ASSERT_TRUE(runUntil([&] { return log.size() >= 5; }));
  runFor(500 * kMs);
  // The re-keyed observer comes last because it joined the other key after the observer already
  // there.
  EXPECT_EQ(log, (std::vector<std::string>{"next added", "destroyer added", "twice added",
                                           "other key added", "re-keying added"}));
}

TEST_F(ReadyBridge, DestroyingTheBridgeTellsTheObserversFirst) {
  onMainAdvancing([&] { bridge->addObserver(&first, ParameterID::PARAM_MIC_LEVEL, 0); });
  // Registering under a new key on a bound bridge logs "first added" at once, which is not part of
  // this check.
  log.clear();
  stopBridge();
  // The observer is still registered when the bridge goes, so the bridge itself has to send this
  // last call.
  EXPECT_EQ(log, std::vector<std::string>{"first removed"});
  EXPECT_EQ(ParameterModelBridge::instance(), nullptr);
}

}  // namespace
}  // namespace apptest
