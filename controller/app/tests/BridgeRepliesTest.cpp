// The bridge's requests to the mixer and the mixer's replies as signals.

#include <QSignalSpy>

#include "BridgeRig.h"

namespace apptest {
namespace {

using devicetest::PluggedMixer;
using sim::mixer::HostRequest;
using sim::mixer::HostRequestKind;

// Each test starts after the initial synchronisation, so requests and signals it counts are
// answers to its own calls.
class BridgeReplies : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    mixer = bindReady();
  }

  PluggedMixer mixer;
};

// The initial synchronisation's requests as the mixer saw them.
std::vector<HostRequestKind> synchronisation(const std::vector<HostRequest>& requests) {
  std::vector<HostRequestKind> kinds;
  for (const HostRequest& request : requests) {
    switch (request.kind) {
      case HostRequestKind::DumpRequest:
      case HostRequestKind::GetParameter:
      case HostRequestKind::GetParameterWithId:
      case HostRequestKind::GetPortStatus:
      case HostRequestKind::GetVersion:
      case HostRequestKind::ModelIdRequest:
        kinds.push_back(request.kind);
        break;
      // Drops kinds that aren't part of the synchronisation, such as active sense. FactoryReset
      // falls out too, so the list after a reset can equal the one after plugging in.
      default:
        break;
    }
  }
  return kinds;
}

// The order of the requests is compared, not just their number. The second run gets a full second
// of simulated time, so that it can finish before the lists are compared.
TEST_F(BridgeReplies, FactoryResetRunsTheWholeSynchronisationAgainWithItsSignal) {
  // joined() holds everything since the mixer was plugged in, so this has to be taken before the
  // reset adds to it.
  const std::vector<HostRequestKind> first = synchronisation(requestsIn(mixer.side->joined()));
  ASSERT_FALSE(first.empty());
  QSignalSpy reset(bridge.get(), &ParameterModelBridge::recievedFactoryResetSignals);
  const std::vector<HostRequest> requests = requestsDuring(
      mixer, [&] { bridge->sendFactoryReset(); }, 1000 * kMs);
  EXPECT_EQ(reset.count(), 1);
  ASSERT_FALSE(requests.empty());
  // The reset itself must go out before the requests that read the new state.
  EXPECT_EQ(requests.front().kind, HostRequestKind::FactoryReset);
  EXPECT_EQ(synchronisation(requests), first);
}

TEST_F(BridgeReplies, PresetDataIsACopyOfTheDevicesChunk) {
  using Getter = std::function<void(ParameterModelBridge&, unsigned char**, unsigned int*)>;
  using Reference = std::function<bool(Hardware&, unsigned char**, unsigned int*)>;
  // Each pair fetches the same chunk twice, once through the bridge and once straight from the
  // model. Both sides must name the same channel, 1 for the voice and 2 for the game effect.
  const std::pair<Getter, Reference> cases[] = {
      {[](auto& b, auto d, auto s) { b.getMicEqPreset(d, s); },
       [](auto& h, auto d, auto s) { return h.getMicEqData(d, s); }},
      {[](auto& b, auto d, auto s) { b.getMonitorEqPreset(d, s); },
       [](auto& h, auto d, auto s) { return h.getMonitorEqData(d, s); }},
      {[](auto& b, auto d, auto s) { b.getPresetVoicePreset(d, s, 1); },
       [](auto& h, auto d, auto s) { return h.getPresetVoiceData(d, s, 1); }},
      {[](auto& b, auto d, auto s) { b.getGameEffectPreset(d, s, 2); },
       [](auto& h, auto d, auto s) { return h.getGameEffectData(d, s, 2); }},
  };
  for (const auto& [get, reference] : cases) {
    unsigned char* data = nullptr;
    unsigned int size = 0;
    get(*bridge, &data, &size);
    unsigned char* expected = nullptr;
    unsigned int expectedSize = 0;
    ASSERT_TRUE(reference(*boundModel(), &expected, &expectedSize));
    // data began as null, so a getter that did nothing is caught before its result is read.
    ASSERT_NE(data, nullptr);
    // Two calls must give two buffers. With a shared one, the two deletes below would free it
    // twice.
    EXPECT_NE(data, expected);
    EXPECT_EQ(std::vector<unsigned char>(data, data + size),
              std::vector<unsigned char>(expected, expected + expectedSize));
    delete[] data;
    delete[] expected;
  }
}

// One call makes one request and one signal. Save and discard use different categories, 4 and 16,
// so a mixed-up answer would show.
TEST_F(BridgeReplies, SaveAndDiscardCarryTheDevicesResult) {
  QSignalSpy saved(bridge.get(), &ParameterModelBridge::recievedSaveConfigSignals);
  QSignalSpy discarded(bridge.get(), &ParameterModelBridge::recievedDiscardConfigSignals);
  const std::vector<HostRequest> save = requestsDuring(mixer, [&] { bridge->sendSaveConfig(4); });
  // ASSERT guards the at(0) below, which needs a signal to be there.
  ASSERT_EQ(countOf(save, HostRequestKind::SaveConfig), 1u);
  ASSERT_EQ(saved.count(), 1);
  // The simulated mixer answers with the categories it stored.
  EXPECT_EQ(saved.at(0).at(0).toInt(), 4);
  const std::vector<HostRequest> discard =
      requestsDuring(mixer, [&] { bridge->sendDiscardConfig(16); });
  ASSERT_EQ(countOf(discard, HostRequestKind::DiscardConfig), 1u);
  ASSERT_EQ(discarded.count(), 1);
  EXPECT_EQ(discarded.at(0).at(0).toInt(), 16);
}

// The bridge takes an int, but the message carries its low 16 bits: 10 and 0x1F arrive unchanged,
// while 0x10001 arrives as 1.
TEST_F(BridgeReplies, CategoriesReachTheMixerAsSixteenBits) {
  struct Case {
    std::function<void(ParameterModelBridge&, int)> send;
    HostRequestKind kind;
  };
  const Case cases[] = {
      {[](ParameterModelBridge& b, int c) { b.sendCheckDirty(c); }, HostRequestKind::CheckDirty},
      {[](ParameterModelBridge& b, int c) { b.sendSaveConfig(c); }, HostRequestKind::SaveConfig},
      {[](ParameterModelBridge& b, int c) { b.sendDiscardConfig(c); },
       HostRequestKind::DiscardConfig},
  };
  for (const Case& c : cases) {
    for (const int category : {10, 0x1F, 0x10001}) {
      const std::vector<HostRequest> requests =
          requestsDuring(mixer, [&] { c.send(*bridge, category); });
      const auto found = std::find_if(requests.begin(), requests.end(),
                                      [&](const HostRequest& r) { return r.kind == c.kind; });
      // Must stop the test, since the next line reads through the iterator.
      ASSERT_NE(found, requests.end()) << category;
      EXPECT_EQ(found->number, uint32_t(category & 0xFFFF)) << category;
    }
  }
}

// The counts are exact, so a message sent twice fails as well. dirtyUpdate() makes five parameter
// requests, the other calls one message each.
TEST_F(BridgeReplies, RequestsReachTheMixer) {
  struct Case {
    const char* name;
    std::function<void(ParameterModelBridge&)> call;
    HostRequestKind kind;
    size_t count;
  };
  const Case cases[] = {
      {"active sense", [](ParameterModelBridge& b) { b.sendActiveSense(); },
       HostRequestKind::ActiveSense, 1},
      {"model id", [](ParameterModelBridge& b) { b.sendModelIDRequest(); },
       HostRequestKind::ModelIdRequest, 1},
      {"HDMI", [](ParameterModelBridge& b) { b.sendHDMIInfo(); }, HostRequestKind::GetHdmiInfo, 1},
      {"dirty flags", [](ParameterModelBridge& b) { b.dirtyUpdate(); },
       HostRequestKind::GetParameter, 5},
  };
  for (const Case& c : cases) {
    // Names the row in a failure, as the loop's checks share one line.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(countOf(requestsDuring(mixer, [&] { c.call(*bridge); }), c.kind), c.count);
  }
}

// The id is changed after binding and the spy is made then too, so the one signal answers this
// request and not the synchronisation's.
TEST_F(BridgeReplies, TheModelIdAnswerCarriesTheEdition) {
  QSignalSpy edition(bridge.get(), &ParameterModelBridge::recievedModelIDRequestSignals);
  mixer.mixer->setModelId(1);
  requestsDuring(mixer, [&] { bridge->sendModelIDRequest(); });
  ASSERT_EQ(edition.count(), 1);
  EXPECT_EQ(edition.at(0).at(0).toInt(), 1);
}

// Asks for the dump and for the same number of single parameters as dirtyUpdate(). The signal may
// come more than once, so just its presence is required.
TEST_F(BridgeReplies, AllParameterUpdateAnnouncesTheCompleteData) {
  QSignalSpy all(bridge.get(), &ParameterModelBridge::recievedAllData);
  const std::vector<HostRequest> requests = requestsDuring(
      mixer, [&] { bridge->allParameterUpdate(); }, 1000 * kMs);
  EXPECT_GE(countOf(requests, HostRequestKind::DumpRequest), 1u);
  EXPECT_EQ(countOf(requests, HostRequestKind::GetParameter), 5u);
  EXPECT_GE(all.count(), 1);
}

// A number would convert to "42" and an empty QVariant to an empty text; neither may replace the
// version set before.
TEST_F(BridgeReplies, TheAppVersionIsKeptOnlyFromAText) {
  bridge->setAppVersion(QStringLiteral("3.1.6"));
  bridge->setAppVersion(42);
  bridge->setAppVersion(QVariant());
  EXPECT_EQ(bridge->applicationVersion(), "3.1.6");
}

using BridgeWithoutDevice = BridgeTest;

// The bridge runs with no mixer plugged in. Values and models are null, texts are empty, and the
// calls must return without a model to work on.
TEST_F(BridgeWithoutDevice, EveryOperationDoesNothing) {
  startBridge();
  // A second of simulated time gives the bridge the chance to report a device, so the zero below
  // means something.
  runFor(1000 * kMs);
  EXPECT_EQ(addRemoveSignals, 0);
  EXPECT_FALSE(bridge->instanceValid());
  EXPECT_EQ(bridge->productId(), 0);
  for (int type = 0; type < 3; ++type) EXPECT_EQ(bridge->firmwareVersion(type).toString(), "");
  EXPECT_EQ(bridge->getIValue(ParameterID::PARAM_MIC_LEVEL, 0), nullptr);
  EXPECT_EQ(bridge->getMeterIValue(MeterDataID::PARAM_MIC_INPUT, 0, true), nullptr);
  EXPECT_EQ(bridge->mem(), nullptr);
  EXPECT_EQ(bridge->info(), nullptr);
  // The getters must leave both outputs as they were. A real address and 7 show that, where null
  // and 0 could also have been written by the getter. Callers therefore have to set their pointer
  // to null first.
  unsigned char marker = 0;
  unsigned char* data = &marker;
  unsigned int size = 7;
  bridge->getMonitorEqPreset(&data, &size);
  bridge->getMicEqPreset(&data, &size);
  bridge->getPresetVoicePreset(&data, &size, 0);
  bridge->getGameEffectPreset(&data, &size, 0);
  EXPECT_EQ(data, &marker);
  EXPECT_EQ(size, 7u);
  QSignalSpy any(bridge.get(), &ParameterModelBridge::recievedFactoryResetSignals);
  onMainAdvancing([&] {
    bridge->sendActiveSense();
    bridge->sendModelIDRequest();
    bridge->sendHDMIInfo();
    bridge->sendFactoryReset();
    bridge->sendSaveConfig(1);
    bridge->sendDiscardConfig(1);
    bridge->sendCheckDirty(1);
    bridge->allParameterUpdate();
    bridge->dirtyUpdate();
  });
  runFor(100 * kMs);
  // A reset that never reached a mixer must not be announced as done.
  EXPECT_EQ(any.count(), 0);
}

}  // namespace
}  // namespace apptest
