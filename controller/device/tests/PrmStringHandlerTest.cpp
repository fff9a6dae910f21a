/*
 * Checks the conversion between a parameter's stored number and the text shown for it, with the
 * real model plug-in supplying the texts. A MyValue is given a parameter tag and the controller's
 * string handler; the handler finds the parameter by the tag and reaches the model's memory
 * through the hardware facade. If a link of that chain is missing or a text does not fit, the
 * conversion is refused and both value and buffer keep their contents. The tests run once for each
 * model.
 */
#include <Instance.h>
#include <MyValue.h>
#include <PrmValueController.h>

#include <cstring>

#include "ModelFixture.h"
#include "SignalRecorder.h"

namespace {

class PrmStrings : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // code below would use a null mem.
    if (HasFatalFailure()) return;
    // The instance holds a reference of its own, without a device port.
    mem->AddRef();
    instance = std::make_unique<Instance>(mem);
    ASSERT_TRUE(instance->initialize());
    hardware = std::make_unique<Hardware>(instance.get());
    controller = std::make_unique<PrmValueController>(hardware.get());
    ASSERT_TRUE(controller->initialize());
    ASSERT_NE(controller->stringHandler(), nullptr);
  }
  void TearDown() override {
    // Taken down in reverse order of creation: the controller was built on the hardware and the
    // hardware on the instance. The instance must also be gone before the base class deletes the
    // plug-in.
    controller.reset();
    hardware.reset();
    instance.reset();
    ModelFixture::TearDown();
  }

  // A value of the parameter key at bus 0, channel 0, with the controller's conversion.
  void bind(MyValue& value, const char* key) {
    // The key must be one of g_prmKeys, because the search has no other end.
    int index = 0;
    while (std::strcmp(g_prmKeys[size_t(index)], key) != 0) ++index;
    int32_t tag = 0;
    controller->tags().setTag(tag, uint16_t(index), 0, 0);
    value.setTag(tag);
    value.setStringRepresentation(controller->stringHandler());
  }

  std::unique_ptr<Instance> instance;
  std::unique_ptr<Hardware> hardware;
  std::unique_ptr<PrmValueController> controller;
};

using Events = std::vector<std::string>;

TEST_P(PrmStrings, ValuesBecomeTheModelsTexts) {
  MyValue value(nullptr);
  bind(value, "mic_gate_thhold");
  char text[256] = "untouched";
  // In both threshold samples the text is the stored number minus 73: 23 gives -50 and 1 gives
  // -72.
  value.setValue(23);
  value.toString(text, sizeof text);
  EXPECT_STREQ(text, "-50");
  value.setValue(1);
  value.toString(text, sizeof text);
  EXPECT_STREQ(text, "-72");
  MyValue attack(nullptr);
  bind(attack, "mic_gate_attack");
  attack.setValue(183);
  attack.toString(text, sizeof text);
  EXPECT_STREQ(text, "4.000");
}

TEST_P(PrmStrings, AFourByteBufferGetsTheFirstThreeCharacters) {
  MyValue value(nullptr);
  bind(value, "mic_gate_attack");
  value.setValue(183);
  char text[8] = "xxxxxxx";
  // The size includes the terminator, so "4.000" is cut to "4.0" and a zero byte. All eight bytes
  // are compared to show that nothing past the fourth was written.
  value.toString(text, 4);
  EXPECT_EQ(std::string(text, 8), std::string("4.0\0xxx\0", 8));
}

TEST_P(PrmStrings, TextsBecomeValuesWithNotification) {
  MyValue value(nullptr);
  bind(value, "mic_gate_thhold");
  SignalRecorder recorder;
  ASSERT_TRUE(recorder.listen(&value));
  value.fromString("-50", true);
  EXPECT_EQ(value.getValue(), 23);
  // Once from the conversion's setValue2, once from fromString itself.
  const std::string first = "change1 " + std::to_string(value.getTag());
  EXPECT_EQ(recorder.events, (Events{first, "change 23", first, "change 23"}));
  recorder.events.clear();
  // Without notification fromString adds no signals of its own, but the conversion's setValue2
  // still sends its pair.
  value.fromString("-72", false);
  EXPECT_EQ(value.getValue(), 1);
  EXPECT_EQ(recorder.events, (Events{first, "change 1"}));
  char text[256] = {};
  value.toString(text, sizeof text);
  EXPECT_STREQ(text, "-72");
}

TEST_P(PrmStrings, RefusedTextsAndValuesChangeNothing) {
  MyValue value(nullptr);
  bind(value, "mic_gate_thhold");
  SignalRecorder recorder;
  ASSERT_TRUE(recorder.listen(&value));
  value.setValue(5);
  value.fromString("loud", true);
  EXPECT_EQ(value.getValue(), 5);
  EXPECT_TRUE(recorder.events.empty());
  value.setValue(74);  // past the maximum
  char text[8] = "keep";
  value.toString(text, sizeof text);
  EXPECT_STREQ(text, "keep");
  PrmStringHandler* handler = controller->stringHandler();
  EXPECT_FALSE(handler->fromString(&value, nullptr));
  // Back to a number that has a text, so the refusals below can only come from the missing buffer,
  // the zero size or the missing value.
  value.setValue(1);
  EXPECT_FALSE(handler->toString(&value, nullptr, 8));
  EXPECT_FALSE(handler->toString(&value, text, 0));
  EXPECT_STREQ(text, "keep");
  EXPECT_FALSE(handler->toString(nullptr, text, 8));
}

TEST_P(PrmStrings, OnlyTheControllersParameterTagsConvert) {
  MyValue value(nullptr);
  value.setStringRepresentation(controller->stringHandler());
  // The key has one bus: the controller has no value of this tag.
  value.setTag(PrmValueController::createTagByPrmIdx(ePRM_INDEX(4), 9, 0));
  // With the proper tag 23 converts to "-50", so the refusal here is due to the tag alone.
  value.setValue(23);
  char text[8] = "keep";
  value.toString(text, sizeof text);
  EXPECT_STREQ(text, "keep");
  EXPECT_FALSE(controller->stringHandler()->fromString(&value, "-50"));
  // A status tag with the same keys is no parameter tag.
  bind(value, "mic_gate_thhold");
  // The top four bits hold the kind of tag. Taking away 1 << 28 and adding 4 << 28 turns kind 1
  // into kind 4 and leaves the remaining bits alone.
  value.setTag(value.getTag() - (1 << 28) + (4 << 28));
  value.toString(text, sizeof text);
  EXPECT_STREQ(text, "keep");
}

TEST_P(PrmStrings, WithoutTheModelsMemoryNothingConverts) {
  // This facade has the model information but no memory, which is enough to make the controller's
  // initialize fail.
  PlugInHardware bare(nullptr, info);
  PrmValueController unloaded(&bare);
  EXPECT_FALSE(unloaded.initialize());
  // A handler made by hand on the working controller converts like the controller's own, while the
  // one without a controller refuses.
  PrmStringHandler handler(controller.get());
  PrmStringHandler orphan(nullptr);
  MyValue value(nullptr);
  bind(value, "mic_gate_onf");
  value.setValue(1);
  char text[8] = "keep";
  EXPECT_TRUE(handler.toString(&value, text, sizeof text));
  EXPECT_STREQ(text, "On");
  EXPECT_FALSE(orphan.toString(&value, text, sizeof text));
  IMemAPI* found = nullptr;
  // The lookup fails both without a facade and with one that has no memory. Through the fixture's
  // facade it yields the very plug-in the instance was built on.
  EXPECT_FALSE(___getMemAPIFromHardware(found, nullptr));
  EXPECT_FALSE(___getMemAPIFromHardware(found, &bare));
  EXPECT_TRUE(___getMemAPIFromHardware(found, hardware.get()));
  EXPECT_EQ(found, mem);
}

INSTANTIATE_TEST_SUITE_P(Models, PrmStrings, testing::ValuesIn(kModels), modelName);

}  // namespace
