// The mixer driven by the computer's own protocol code: the model plug-in's
// codec builds every command and decodes every answer, the bytes travel
// through Core MIDI, the simulated USB MIDI driver and the mixer plugged into
// a simulated computer, and the decoded data fills a fresh memory of that
// plug-in.

#include <ModelLib/IPrmObserver.h>
#include <PlatformCoreMIDI/ReceiveShaping.h>
#include <sim/MachineFile.h>
#include <sim/SimulatedComputer.h>

#include <algorithm>
#include <functional>
#include <string>

#include "CoreMidiTransport.h"
#include "HostProtocolHarness.h"
#include "MixerFixture.h"
#include "SameMemory.h"
#include "TemporaryRoot.h"

namespace mixertest {
namespace {

// Has to equal the locationID written into the JSON in SetUp, since both the port lookup and the
// transport find the mixer by it.
constexpr uint32_t kLocation = 0x14100000;

// One test parameter: the mixer to simulate and the plug-in whose codec and memory talk to it.
struct Model {
  const char* mixer;
  const char* plugIn;
  uint32_t modelPosition;  // in the machine's model list
};

// googletest finds this by argument-dependent lookup and prints the mixer's name in messages
// instead of the struct's raw bytes.
void PrintTo(const Model& model, std::ostream* os) {
  *os << model.mixer;
}

class MixerSync : public testing::TestWithParam<Model> {
 protected:
  // Builds the machine only after switching to virtual time, so that everything it schedules moves
  // with advance() alone. No host is connected yet: a test can change knobs or faults first and
  // then call connectHost.
  void SetUp() override {
    platform::clock::useVirtualClock();
    const std::string description = R"({"bulkModels": ["QK10", "QK20"], "devices": [{"model": ")" +
                                    std::string(GetParam().mixer) +
                                    R"(", "locationID": "0x14100000"}]})";
    sim::Machine machine;
    std::string error;
    ASSERT_TRUE(sim::MachineFile::parse(description, machine, error)) << error;
    computer = sim::SimulatedComputer::start(machine, error);
    ASSERT_NE(computer, nullptr) << error;
    // The description has one device, so exactly one port is expected. The cast gives the tests
    // the mixer's own controls, such as turnKnob and setFaults, which they use behind the
    // computer's back.
    const std::vector<std::shared_ptr<sim::MidiDeviceSide>> ports = computer->midiPorts(kLocation);
    ASSERT_EQ(ports.size(), 1u);
    mixer = std::dynamic_pointer_cast<sim::SimulatedMixer>(ports[0]);
    ASSERT_NE(mixer, nullptr);
  }
  // Takes things down from the user to the used: the harness was built on a reference to the
  // transport, so it goes first. The receive shaping and the clock are global, and would carry
  // over into the next test if they were not put back. This also runs after a failed SetUp, where
  // resetting a null pointer does nothing.
  void TearDown() override {
    host.reset();
    transport.reset();
    mixer.reset();
    computer.reset();
    platform::coremidi::setReceiveShaping({});
    platform::clock::useRealClock();
  }
  // Can be called again within a test: each call gives a new harness with a fresh memory, while
  // the mixer keeps its state.
  void connectHost() {
    // The old harness must go before the assignment below destroys the transport it refers to.
    host.reset();
    transport = std::make_unique<CoreMidiTransport>(kLocation, GetParam().modelPosition, 0);
    ASSERT_EQ(transport->status(), noErr);
    host = std::make_unique<HostProtocolHarness>(GetParam().plugIn, *transport);
    ASSERT_TRUE(host->ready());
  }
  // Settings a user made on the mixer before the computer saw it: values in
  // the all-data file, on several channels, and one dirty flag. (Not a
  // streaming level that follows its monitor level: a recall restores the link.)
  void turnKnobsBeforeConnecting() {
    // Each entry is id, channel, value. Only the first names std::tuple: the element type is
    // deduced from it and the other braces convert to it. Item 264 is the dirty flag.
    for (auto [id, channel, value] : {std::tuple{233, 0, 12},
                                      {40, 0, 5},
                                      {3, 0, 77},
                                      {272, 0, 1},
                                      {158, 2, 7},
                                      {49, 1, 4},
                                      {264, 0, 1}}) {
      ASSERT_TRUE(mixer->turnKnob(uint16_t(id), uint16_t(channel), value)) << id;
    }
    // Their changes go out while nobody listens.
    platform::clock::advance(0);
  }
  // The qualified name is needed, as a plain call would find this member, which hides the free
  // function.
  void expectSameMemory() { mixertest::expectSameMemory(host->memory(), *mixer); }

  // Declared first and so destroyed last, after the members below that may still use it.
  TemporaryRoot root;
  std::unique_ptr<sim::SimulatedComputer> computer;
  std::shared_ptr<sim::SimulatedMixer> mixer;
  std::unique_ptr<CoreMidiTransport> transport;
  std::unique_ptr<HostProtocolHarness> host;
};

// The host connects only after the knobs were turned, so it can know their values only from the
// answers to its initial requests.
TEST_P(MixerSync, InitialSynchronisationFillsAFreshMemoryLikeTheMixers) {
  turnKnobsBeforeConnecting();
  connectHost();
  host->initialSync();
  // Runs what is due now without moving time; receive() then decodes what has arrived.
  platform::clock::advance(0);
  host->receive();

  EXPECT_EQ(host->undecoded(), 0);
  // Nine answers in a fixed order: the all-data file, five single parameters, then port status,
  // version and model id. The tests below that expect 9 count this same set.
  EXPECT_EQ(host->types(),
            (std::vector<uint32_t>{RCV_ALL_DATA, RCV_PRM, RCV_PRM, RCV_PRM, RCV_PRM, RCV_PRM,
                                   RCV_PORT_STATUS, RCV_VERSION, RCV_MODEL_ID}));
  expectSameMemory();
  // Two different things: item 264 carries the mixer's flag and reads 1, while the host memory's
  // own IsDirty still says S_FALSE after being filled.
  int32_t dirty = 0;
  EXPECT_EQ(host->memory().GetPrm(264, 0, &dirty, 0), S_OK);
  EXPECT_EQ(dirty, 1);
  EXPECT_EQ(host->memory().IsDirty(), S_FALSE);

  const sim::MixerProfile& profile = mixer->profile();
  // The model library shows the records' padding as blanks.
  std::string shown = profile.firmwareVersion;
  std::replace(shown.begin(), shown.end(), '\0', ' ');
  EXPECT_EQ(host->version(), shown);
  EXPECT_EQ(host->modelId(), profile.modelId);
  ASSERT_EQ(host->portStatus().size(), 4u);
  for (size_t list = 0; list < 4; ++list) {
    ASSERT_EQ(host->portStatus()[list].size(), profile.portStatus[list].size());
    for (size_t i = 0; i < profile.portStatus[list].size(); ++i) {
      // A profile byte packs both fields: the low three bits are the state, the rest the type.
      // 0x0A, for example, is state 2 and type 1.
      EXPECT_EQ(host->portStatus()[list][i].state, profile.portStatus[list][i] & 7);
      EXPECT_EQ(host->portStatus()[list][i].type, profile.portStatus[list][i] >> 3);
    }
  }
}

TEST_P(MixerSync, SynchronisationSurvivesOddDeliveries) {
  turnKnobsBeforeConnecting();
  // Set before connecting, so that the very first answer is already cut up. The garbage includes
  // 0xF7, the byte that ends a System Exclusive message, here without a message to end.
  mixer->setFaults({.deliveryLimit = 97, .splitAt = {1, 5, 13}, .garbage = {0x00, 0x7F, 0xF7}});
  connectHost();
  host->initialSync();
  platform::clock::advance(0);
  host->receive();
  EXPECT_EQ(host->undecoded(), 0);
  EXPECT_EQ(host->types().size(), 9u);
  expectSameMemory();
}

// A named case, so that SCOPED_TRACE can tell which shaping failed. Each case below sets one of
// the three values and leaves the others at 0.
struct Shaping {
  const char* name;
  platform::coremidi::ReceiveShaping shaping;
};

// However the MIDI server cuts and joins what the mixer sent.
TEST_P(MixerSync, SynchronisationSurvivesTheMidiServersCutsAndJoins) {
  turnKnobsBeforeConnecting();
  for (const Shaping& shaping :
       {Shaping{"one-byte packets", {1, 0, 0}}, Shaping{"lists of 100 bytes", {0, 100, 0}},
        Shaping{"lists joined within 5 ms", {0, 0, 5 * kMs}}}) {
    SCOPED_TRACE(shaping.name);
    platform::coremidi::setReceiveShaping(shaping.shaping);
    connectHost();
    host->initialSync();
    // Time has to move by the whole joining window here; the other two shapings would not need it.
    platform::clock::advance(5 * kMs);
    host->receive();
    EXPECT_EQ(host->undecoded(), 0);
    EXPECT_EQ(host->types().size(), 9u);
    expectSameMemory();
  }
}

// The opposite direction: the value is set in the host's memory alone, and only the scene file
// built from that memory can bring it to the mixer.
TEST_P(MixerSync, AScenePushedByTheComputerReachesTheMixer) {
  connectHost();
  ASSERT_EQ(host->memory().SetPrm(233, 0, 9, 0, 0, false), S_OK);
  uint8_t* scene = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(host->memory().GetSceneData(&scene, &size, false), S_OK);
  // EXPECT rather than ASSERT, because ASSERT would return on failure before the buffer, which the
  // caller owns, is freed.
  EXPECT_TRUE(host->send(CMD_SCENE_DATA, scene, int(size)));
  std::free(scene);
  EXPECT_EQ(mixer->parameter(233, 0), 9);
}

// A chunk file of the computer's memory, sent with its command, lands in the
// mixer's memory (in the slot the command names).
struct ChunkPush {
  const char* name;
  uint16_t command;
  // Wraps the getters in one signature, since some take a slot number and others do not.
  std::function<HRESULT(IMemAPI&, uint8_t**, uint32_t*)> get;
  // Id, channel and value name one parameter that the chunk contains, used to see whether it
  // arrived.
  uint16_t id;
  uint16_t channel;
  int32_t value;
};

TEST_P(MixerSync, ChunkFilesOfEveryKindReachTheMixer) {
  connectHost();
  // Commands count slots from 1 and the getters from 0: preset voice 2 is read with index 1 and
  // checked on channel 1, game effect 3 with index 2 on channel 2.
  const ChunkPush pushes[] = {
      {"monitor EQ", CMD_MONITOR_EQ_DATA,
       [](IMemAPI& m, uint8_t** d, uint32_t* s) { return m.GetMonitorEqData(d, s); }, 348, 0, 0},
      {"mic EQ", CMD_MIC_EQ_DATA,
       [](IMemAPI& m, uint8_t** d, uint32_t* s) { return m.GetMicEqData(d, s); }, 288, 0, 0},
      {"preset voice 2", CMD_PRESET_VOICE_DATA_2,
       [](IMemAPI& m, uint8_t** d, uint32_t* s) { return m.GetPresetVoiceData(d, s, 1); }, 49, 1,
       90},
      {"game effect 3", CMD_GAME_EFFECT_DATA_3,
       [](IMemAPI& m, uint8_t** d, uint32_t* s) { return m.GetGameEffectData(d, s, 2); }, 160, 2,
       50},
  };
  for (const ChunkPush& push : pushes) {
    SCOPED_TRACE(push.name);
    // If the mixer already held the value, the comparison after sending would prove nothing.
    ASSERT_NE(mixer->parameter(push.id, push.channel), push.value);
    ASSERT_EQ(host->memory().SetPrm(push.id, push.channel, push.value, 0, 0, false), S_OK);
    uint8_t* file = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(push.get(host->memory(), &file, &size), S_OK);
    EXPECT_TRUE(host->send(push.command, file, int(size)));
    std::free(file);
    EXPECT_EQ(mixer->parameter(push.id, push.channel), push.value);
  }
}

class RecordingObserver final : public IPrmObserver {
 public:
  // Copies the text, so the record does not depend on how long the caller keeps its pointer valid.
  int prmUpdate(uint16_t id, uint16_t channel, int32_t value, const char* text) override {
    updates.push_back({id, channel, value, text});
    return 0;
  }
  // Not recorded, so the size of updates counts value changes alone.
  int prmPropertyUpdate(uint16_t, uint16_t, int32_t, int32_t, int32_t, bool, const char*) override {
    return 0;
  }
  struct Update {
    uint16_t id;
    uint16_t channel;
    int32_t value;
    std::string text;
  };
  std::vector<Update> updates;
};

TEST_P(MixerSync, AKnobTurnReachesAnObserver) {
  connectHost();
  RecordingObserver observer;
  ASSERT_EQ(host->memory().RegisterObserver(233, 0, &observer), S_OK);
  ASSERT_TRUE(mixer->turnKnob(233, 0, 20));
  platform::clock::advance(0);
  host->receive();
  ASSERT_EQ(observer.updates.size(), 1u);
  EXPECT_EQ(observer.updates[0].id, 233);
  EXPECT_EQ(observer.updates[0].channel, 0);
  EXPECT_EQ(observer.updates[0].value, 20);
  EXPECT_FALSE(observer.updates[0].text.empty());
  // The observer is a local of this test, while the host memory lives on until TearDown, so it
  // must not keep the pointer.
  host->memory().UnregisterObserver(233, 0, &observer);
}

TEST_P(MixerSync, EveryAnswerDecodesWithThePlugInsCodec) {
  connectHost();
  host->send(CMD_GET_HDMI_INFO);
  host->sendPrm(CMD_GET_PRM_WITH_REQID, {233, 0, 9, 0, 0});
  // The 4 here and the 8 below come back in configResults, and the 5 and 6 of the bulk requests in
  // bulkRequestIds. They all differ, so a mixed-up answer shows.
  host->sendPrm(CMD_SAVE_CONFIG, {0, 0, 0, 4, 0});
  host->sendPrm(CMD_DISCARD_CONFIG, {0, 0, 0, 8, 0});
  host->sendPrm(CMD_CHECK_DIRTY, {0, 0, 0, 1, 0});
  host->send(CMD_REQUEST_SCENE_DATA_WITH_REQID, nullptr, 5);
  host->send(CMD_REQUEST_ALL_DATA_WITH_REQID, nullptr, 6);
  host->send(CMD_REQUEST_CHUNK2_DATA);
  host->send(CMD_FACTORY_RESET);
  platform::clock::advance(0);
  host->receive();
  EXPECT_EQ(host->undecoded(), 0);
  // Nine requests give eleven answers: in this order, saving and discarding each bring an RCV_PRM
  // ahead of their own result, and the dirty check is answered by an RCV_PRM alone.
  EXPECT_EQ(host->types(),
            (std::vector<uint32_t>{RCV_HDMI_INFO, RCV_PRM_WITH_REQID, RCV_PRM, RCV_SAVE_CONFIG,
                                   RCV_PRM, RCV_DISCARD_CONFIG, RCV_PRM, RCV_SCENE_DATA_WITH_REQID,
                                   RCV_ALL_DATA_WITH_REQID, RCV_CHUNK2_DATA, RCV_FACTORY_RESET}));
  EXPECT_EQ(host->hdmiInfo(), mixer->profile().hdmiInfo);
  EXPECT_EQ(host->configResults(), (std::vector<uint32_t>{4, 8}));
  EXPECT_EQ(host->bulkRequestIds(), (std::vector<uint16_t>{5, 6}));
}

TEST_P(MixerSync, MetersDecodeAndStopWithActiveSense) {
  connectHost();
  std::vector<uint16_t> levels(mixer->profile().meterCount, 0);
  std::vector<int16_t> db(mixer->profile().meterCount, 0);
  levels[0] = 16383;
  db[1] = -1;
  db[2] = -8192;
  mixer->setMeterValues(levels, db);
  host->send(CMD_METER_START);
  host->send(CMD_ACTIVE_SENSE, nullptr, 2);
  platform::clock::advance(50 * kMs);
  host->receive();
  ASSERT_EQ(host->meterLevels().size(), mixer->profile().meterCount);
  ASSERT_EQ(host->meterDb().size(), mixer->profile().meterCount);
  // The host keeps the dB values as unsigned 16-bit words, so negative ones appear in two's
  // complement: -1 is 0xFFFF and -8192 is 65536 - 8192 = 0xE000.
  EXPECT_EQ(host->meterLevels()[0], 16383u);
  EXPECT_EQ(host->meterDb()[1], 0xFFFFu);
  EXPECT_EQ(host->meterDb()[2], 0xE000u);

  // No further active sense is sent, so the stream must end within these three seconds. What came
  // before the end is received first, and the count after it must then stay the same for three
  // more.
  platform::clock::advance(3000 * kMs);
  host->receive();
  const size_t before = host->types().size();
  platform::clock::advance(3000 * kMs);
  host->receive();
  EXPECT_EQ(host->types().size(), before);
}

struct CodecFault {
  const char* name;
  sim::MixerFaults faults;
};

// A suite of its own on the same fixture. Tests belong to the suite they name, so those of
// MixerSync do not run again under this one.
class MixerSyncFault : public MixerSync {};

// Each fault spoils the all-data answer for the computer's codec, and the
// fresh memory keeps what it had.
TEST_P(MixerSyncFault, SpoiledAllDataIsNotApplied) {
  // Turned and flushed before any host listens; otherwise the knob's own message could bring 12 to
  // the host without the all-data answer.
  ASSERT_TRUE(mixer->turnKnob(233, 0, 12));
  platform::clock::advance(0);
  for (const CodecFault& fault : {CodecFault{"foreign maker id", {.makerId = 0x43}},
                                  CodecFault{"bad checksum", {.badChecksum = true}},
                                  CodecFault{"truncated", {.truncateBy = 1}}}) {
    SCOPED_TRACE(fault.name);
    mixer->setFaults(fault.faults);
    connectHost();
    // Only this one request is sent instead of the whole initial synchronisation, so a single
    // decoded answer of whatever type fails the test.
    host->send(CMD_REQUEST_ALL_DATA);
    platform::clock::advance(0);
    host->receive();
    EXPECT_TRUE(host->types().empty());
    int32_t value = -1;
    EXPECT_EQ(host->memory().GetPrm(233, 0, &value, 0), S_OK);
    EXPECT_NE(value, 12);
  }
}

TEST_P(MixerSyncFault, SilenceOnTheVersionRequestLeavesOnlyTheVersionOut) {
  mixer->setFaults({.silentOnVersion = true});
  connectHost();
  host->initialSync();
  platform::clock::advance(0);
  host->receive();
  EXPECT_EQ(host->types().size(), 8u);
  EXPECT_TRUE(host->version().empty());
}

TEST_P(MixerSyncFault, DelayedAnswersArriveAfterTheDelay) {
  mixer->setFaults({.replyDelayNanos = 200 * kMs});
  connectHost();
  host->initialSync();
  // Virtual time makes the edge exact: nothing at 199 ms, all nine at 200 ms. The delays run side
  // by side and do not add up from answer to answer.
  platform::clock::advance(199 * kMs);
  host->receive();
  EXPECT_TRUE(host->types().empty());
  platform::clock::advance(1 * kMs);
  host->receive();
  EXPECT_EQ(host->types().size(), 9u);
}

// The positions follow the order of bulkModels in SetUp, QK10 at 0 and QK20 at 1, not the order of
// this table.
const Model kModels[] = {{"QK20", "MemAPI_QK20", 1}, {"QK10", "MemAPI_QK10", 0}};

// Puts the model's name in the test's name in place of an index. googletest accepts only unique
// names of letters, digits and underscores here.
std::string modelName(const testing::TestParamInfo<Model>& info) {
  return info.param.mixer;
}

INSTANTIATE_TEST_SUITE_P(Models, MixerSync, testing::ValuesIn(kModels), modelName);
INSTANTIATE_TEST_SUITE_P(Models, MixerSyncFault, testing::ValuesIn(kModels), modelName);

}  // namespace
}  // namespace mixertest
