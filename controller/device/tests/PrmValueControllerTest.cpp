// The parameter controller over a model plug-in held by a device instance
// without a device port; a scripted instance stands in where the models of
// this system have no such parameter or never refuse.

#include <Instance.h>
#include <MyValue.h>
#include <PrmValueController.h>

#include <optional>
#include <string>
#include <vector>

#include "FilteredModelInfo.h"
#include "ModelFixture.h"
#include "SignalRecorder.h"

namespace {

// Answers for one chosen id and refuses writes to another, while other ids go through to the real
// Instance. The tests set both ids before they build a controller on it.
class ScriptedInstance : public Instance {
 public:
  using Instance::Instance;

  bool getPrmMinMax(unsigned short id, unsigned short channel, int* minimum,
                    int* maximum) override {
    if (id != scripted) return Instance::getPrmMinMax(id, channel, minimum, maximum);
    *minimum = -3;
    *maximum = 3;
    return true;
  }
  bool getPrmDispStr(unsigned short id, unsigned short channel, int value,
                     std::string& text) override {
    if (id != scripted) return Instance::getPrmDispStr(id, channel, value, text);
    // Each value asked for is kept in call order, so a test can check the range and the direction
    // of the walk.
    asked.push_back(value);
    text = "v" + std::to_string(value);
    return true;
  }
  bool setPrm(unsigned short id, unsigned short channel, int value) override {
    // A refused id returns false before Instance::setPrm is reached, so the stored value stays as
    // it was.
    return id != refused && Instance::setPrm(id, channel, value);
  }

  // A test that leaves this default or the next one unchanged gets the model's own behaviour for
  // the ids it uses.
  unsigned short scripted = 0xFFFF;
  unsigned short refused = 0xFFFF;
  std::vector<int> asked;
};

class PrmControllerTest : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so without this check the
    // lines below would run on a fixture that is not set up.
    if (HasFatalFailure()) return;
    // The instance holds a reference of its own.
    mem->AddRef();
    instance = std::make_unique<ScriptedInstance>(mem);
    ASSERT_TRUE(instance->initialize());
  }
  void TearDown() override {
    // The instance works on mem, so it has to go before the base fixture takes its own part down.
    instance.reset();
    ModelFixture::TearDown();
  }

  std::unique_ptr<ScriptedInstance> instance;
};

TEST_P(PrmControllerTest, TheDisplayListAsksForEveryValueInAscendingOrder) {
  instance->scripted = 5;
  Hardware hardware(instance.get());
  PrmValueController controller(&hardware);
  ASSERT_TRUE(controller.initialize());
  // The entry already in the list shows that the call appends and does not clear first.
  std::vector<std::string> list = {"kept"};
  ASSERT_TRUE(controller.getPrmDispStrList(list, ePRM_INDEX(5)));
  // The range -3 to 3 gives seven calls, both ends included. The exact match also requires that
  // initialize() asked for no text of this id.
  EXPECT_EQ(instance->asked, (std::vector<int>{-3, -2, -1, 0, 1, 2, 3}));
  EXPECT_EQ(list, (std::vector<std::string>{"kept", "v-3", "v-2", "v-1", "v0", "v1", "v2", "v3"}));
  controller.terminate();
}

TEST_P(PrmControllerTest, ARefusedWriteMarksTheValueAndItShowsWhatIsStored) {
  const unsigned short id = 3;
  instance->refused = id;
  Hardware hardware(instance.get());
  PrmValueController controller(&hardware);
  ASSERT_TRUE(controller.initialize());
  auto* value = dynamic_cast<MyValue*>(controller.getIValue(ePRM_INDEX(id), 0));
  ASSERT_NE(value, nullptr);
  int stored = 0;
  ASSERT_TRUE(instance->getPrm(id, 0, &stored));
  // The value wanted must differ from the stored one and stay in range. With a range of 0 to 10, a
  // stored 4 gives 5 and a stored 10 wraps to 0.
  const int wanted = stored == value->getMaxValue() ? value->getMinValue() : stored + 1;
  SignalRecorder recorder;
  ASSERT_TRUE(recorder.listen(value));
  value->setValue2(wanted, true);
  // The value falls back to what is stored, although the change signal checked below still carries
  // the number that was wanted.
  EXPECT_EQ(value->getValue(), stored);
  const std::string change1 = "change1 " + std::to_string(value->getTag());
  // The controller's connection came first: it reports the refusal before
  // the recorder hears of the change.
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"error", change1, "change " + std::to_string(wanted)}));
  // The refusal must leave no lock behind on the value's tag.
  EXPECT_FALSE(controller.isValueLocked(value->getTag()));
  EXPECT_FALSE(controller.notifyValueUpdated(nullptr, value->getTag()));
  controller.terminate();
  // The value object is still reachable after terminate(), but it no longer has a text to show.
  EXPECT_EQ(value->getStringRepresentation(), nullptr);
}

TEST_P(PrmControllerTest, AKeyOfTwoIdsWithTwoAndOneChannelsGivesThreeValues) {
  // A parameter of two channels followed by one of one channel.
  unsigned short id = 0;
  uint16_t first = 0;
  uint16_t second = 0;
  // The bound keeps id + 1 a valid index. When no pair fits, the loop ends with id + 1 equal to
  // PRM_INDEX_MAX, which the assertion after it catches.
  for (; id + 1 < PRM_INDEX_MAX; ++id) {
    if (mem->GetPrmChNum(id, first) == S_OK && mem->GetPrmChNum(id + 1, second) == S_OK &&
        first == 2 && second == 1)
      break;
  }
  ASSERT_LT(id + 1, PRM_INDEX_MAX);
  // Key 0 moves to those two ids.
  FilteredModelInfo moved(info, {}, g_prmKeys[0], id);
  PlugInHardware hardware(mem, &moved, instance.get());
  PrmValueController controller(&hardware);
  ASSERT_TRUE(controller.initialize());
  // The key's ids become its buses in order: bus 0 is id with two channels, bus 1 is id + 1 with
  // one.
  EXPECT_EQ(controller.getPrmBusCount(ePRM_INDEX(0)), 2);
  EXPECT_EQ(controller.getPrmChCount(ePRM_INDEX(0), 0), 2);
  EXPECT_EQ(controller.getPrmChCount(ePRM_INDEX(0), 1), 1);
  // A bus past the last one counts no channels.
  EXPECT_EQ(controller.getPrmChCount(ePRM_INDEX(0), 2), 0);
  struct Expected {
    int bus;
    int channel;
    unsigned short id;
  };
  for (const Expected& e :
       {Expected{0, 0, id}, Expected{0, 1, id}, Expected{1, 0, uint16_t(id + 1)}}) {
    Velmor::IValue* value = controller.getIValue(ePRM_INDEX(0), e.bus, e.channel);
    ASSERT_NE(value, nullptr) << e.bus << "/" << e.channel;
    std::string name;
    // The name is read from channel 0 for both channels of the first id, so the controller must
    // give both the same name.
    ASSERT_TRUE(instance->getPrmNameStr(e.id, 0, name));
    // The position is found by comparing pointers; the search ends because the value came from
    // this same controller.
    int index = 0;
    while (controller.getIValueByIndex(index) != value) ++index;
    EXPECT_EQ(controller.getNameByIndex(index), name) << e.bus << "/" << e.channel;
    unsigned short mappedId = 0;
    unsigned short mappedChannel = 0;
    ASSERT_TRUE(controller.getPrmIdChByTag(mappedId, mappedChannel, value->getTag()));
    EXPECT_EQ(mappedId, e.id);
    EXPECT_EQ(mappedChannel, e.channel);
  }
  // Bus 1 has a single channel, so channel 1 there gives null and not a neighbour's value.
  EXPECT_EQ(controller.getIValue(ePRM_INDEX(0), 1, 1), nullptr);
  controller.terminate();
}

INSTANTIATE_TEST_SUITE_P(Models, PrmControllerTest, testing::ValuesIn(kModels), modelName);

}  // namespace
