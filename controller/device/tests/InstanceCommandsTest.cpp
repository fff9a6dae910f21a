// The bound instance's requests and string parameters, checked against what
// the simulated mixer received and holds.

#include <CommandExamples.h>

#include <algorithm>
#include <functional>

#include "DeviceLayerRig.h"

namespace devicetest {
namespace {

using Bytes = std::vector<uint8_t>;

// The table is built on the first call and kept for the rest of the run, so the returned
// references stay good. A name must match in full. An unknown name marks the test as failed but
// still returns the first entry, because the caller needs something to refer to.
const protocoltest::CommandExample& example(const std::string& name) {
  static const std::vector<protocoltest::CommandExample> examples = protocoltest::commandExamples();
  for (const protocoltest::CommandExample& candidate : examples) {
    if (name == candidate.name) return candidate;
  }
  ADD_FAILURE() << "no command example " << name;
  return examples.front();
}

class BoundMixer : public DeviceLayerTest {
 protected:
  void SetUp() override {
    DeviceLayerTest::SetUp();
    mixer = plugMixer("QK20");
    startApplication();
    // The tests need an instance that has finished its synchronisation. If the wait fails, the
    // fatal failure in SetUp keeps the test body from running with a null instance.
    ASSERT_TRUE(runUntil([&] { return app->bound() != nullptr && app->bound()->isAvailable(); }));
    instance = app->bound();
  }
  // What the mixer receives while the call runs on the main thread.
  Bytes sentBy(const std::function<void()>& call) {
    // The stream is cumulative, so its length before the call marks where the new bytes start:
    // with 120 bytes before and 132 after, the last 12 are returned. Whatever else the layer sends
    // while the call runs is included too.
    const size_t before = mixer.side->joined().size();
    onMainAdvancing(call);
    const Bytes all = mixer.side->joined();
    return Bytes(all.begin() + before, all.end());
  }
  // The first parameter whose elements can hold a text.
  uint16_t textParameter() {
    // Ids 0 to 374 are tried in order. Eight elements are more than the texts here need, the
    // longest having three bytes.
    for (uint16_t id = 0; id < 375; ++id) {
      if (mixer.mixer->elementCount(id) >= 8) return id;
    }
    ADD_FAILURE() << "no parameter with elements";
    return 0;
  }

  PluggedMixer mixer;
  // Set once in SetUp and not refreshed: a test that causes another instance to be bound must read
  // app->bound() again.
  Instance* instance = nullptr;
};

// The name becomes part of the test's name, so it must be unique and free of spaces. The example
// is the lookup key and may be free text.
struct Request {
  const char* name;
  const char* example;
  std::function<void(Instance&, const protocoltest::CommandExample&)> call;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Request.
void PrintTo(const Request& request, std::ostream* os) {
  *os << request.name;
}

class RequestTable : public BoundMixer, public testing::WithParamInterface<Request> {};

TEST_P(RequestTable, ReachesTheMixerAsTheProtocolSpellsIt) {
  const protocoltest::CommandExample& expected = example(GetParam().example);
  // The same example supplies the call's arguments and the expected bytes. The comparison covers
  // everything sent, so a stray extra message fails as well.
  EXPECT_EQ(sentBy([&] { GetParam().call(*instance, expected); }), expected.bytes);
}

using Example = protocoltest::CommandExample;

INSTANTIATE_TEST_SUITE_P(
    Queries, RequestTable,
    testing::Values(
        Request{"StartMeter", "METER_START",
                [](Instance& i, const Example&) { i.queryStartMeter(); }},
        Request{"StopMeter", "METER_STOP", [](Instance& i, const Example&) { i.queryStopMeter(); }},
        Request{"AllPrms", "REQUEST_ALL_DATA",
                [](Instance& i, const Example&) { i.queryAllPrms(); }},
        Request{"Prm", "GET_PRM",
                [](Instance& i, const Example& e) { i.queryPrm(e.prm.id, e.prm.ch); }},
        Request{"PortStatus", "GET_PORT_STATUS",
                [](Instance& i, const Example&) { i.queryPortStatus(); }},
        Request{"FirmwareVersion", "GET_VERSION",
                [](Instance& i, const Example&) { i.queryFirmwareVersion(); }},
        Request{"ActiveSenseWithTheRequestId", "ACTIVE_SENSE",
                [](Instance& i, const Example& e) {
                  // querySendActiveSense takes no argument, so the id has to be stored first; this
                  // example carries it in its size field.
                  i.setPrmSyncReqID(uint16_t(e.size));
                  i.querySendActiveSense();
                }},
        Request{"ModelId", "MODEL_ID_REQUEST",
                [](Instance& i, const Example&) { i.queryModelIDRequest(); }},
        Request{"HdmiInfo", "GET_HDMI_INFO",
                [](Instance& i, const Example&) { i.queryHDMIInfo(); }},
        Request{"SaveConfig", "SAVE_CONFIG 1 is STORE_1",
                [](Instance& i, const Example& e) { i.querySaveConfig(uint16_t(e.prm.value)); }},
        Request{"DiscardConfig", "DISCARD_CONFIG",
                [](Instance& i, const Example& e) { i.queryDiscardConfig(uint16_t(e.prm.value)); }},
        Request{"FactoryReset", "FACTORY_RESET",
                [](Instance& i, const Example&) { i.queryFactoryReset(); }},
        Request{"CheckDirty", "CHECK_DIRTY",
                [](Instance& i, const Example& e) { i.queryCheckDirty(uint16_t(e.prm.value)); }},
        Request{"SceneData", "REQUEST_SCENE_DATA",
                [](Instance& i, const Example&) { i.querySceneData(); }},
        Request{"SendSetPrm", "SET_PRM worked example",
                [](Instance& i, const Example& e) {
                  i.sendSetPrm(e.prm.id, e.prm.ch, uint32_t(e.prm.value));
                }}),
    [](const testing::TestParamInfo<Request>& info) { return std::string(info.param.name); });

TEST_F(BoundMixer, ATextIsStoredOneElementPerByteWithoutTerminator) {
  const uint16_t id = textParameter();
  // The longer text goes first so that element 2 holds 'z' when the shorter one is written over
  // it.
  ASSERT_TRUE(onMainAdvancing([&] { return instance->setStr(id, 0, "xyz"); }));
  // A system exclusive message starts with 0xF0 and its data bytes stay below 0x80, so counting
  // 0xF0 counts messages.
  const Bytes sent = sentBy([&] { EXPECT_TRUE(instance->setStr(id, 0, "ab")); });
  // One parameter message per byte, none for a terminator.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 0xF0), 2) << testing::PrintToString(sent);
  int32_t value = 0;
  // The last argument picks the element, so this reads the computer's own copy byte by byte.
  ASSERT_EQ(instance->mem()->GetPrm(id, 0, &value, 0), S_OK);
  EXPECT_EQ(value, 'a');
  ASSERT_EQ(instance->mem()->GetPrm(id, 0, &value, 1), S_OK);
  EXPECT_EQ(value, 'b');
  std::string text;
  EXPECT_TRUE(instance->getStr(id, 0, text));
  // The third element keeps what the longer text left.
  EXPECT_EQ(text.substr(0, 3), "abz");
  // An empty text is refused and sends nothing, so it cannot be used to clear a stored one.
  EXPECT_TRUE(sentBy([&] { EXPECT_FALSE(instance->setStr(id, 0, "")); }).empty());
}

TEST_F(BoundMixer, ATextByteAbove127IsKeptAndTravelsAsItsByteValue) {
  const uint16_t id = textParameter();
  // 0xE9 is 233, or 1 * 128 + 0x69, hence the last two groups 01 69. Taken as a signed char it
  // would be -23, and sign extension would fill the upper groups with ones.
  const Bytes sent = sentBy([&] { EXPECT_TRUE(instance->setStr(id, 0, "a\xE9")); });
  // 233 in five 7-bit groups.
  const Bytes byteValue = {0x00, 0x00, 0x00, 0x01, 0x69, 0xF7};
  ASSERT_GE(sent.size(), byteValue.size());
  // Only the tail is compared: the message for the second byte comes last, and its value stands
  // right before the closing 0xF7.
  EXPECT_EQ(Bytes(sent.end() - byteValue.size(), sent.end()), byteValue)
      << testing::PrintToString(sent);
  std::string text;
  EXPECT_TRUE(instance->getStr(id, 0, text));
  EXPECT_EQ(text.substr(0, 2), "a\xE9");
}

TEST_F(BoundMixer, AfterTerminateNothingIsSent) {
  EXPECT_TRUE(instance->isValid());
  onMainAdvancing([&] { instance->terminate(); });
  EXPECT_FALSE(instance->isValid());
  // Both a query and a parameter change are tried, since neither may reach the mixer once the
  // instance is terminated.
  EXPECT_TRUE(sentBy([&] {
                instance->queryFirmwareVersion();
                instance->setPrm(233, 0, 3);
              }).empty());
}

}  // namespace
}  // namespace devicetest
