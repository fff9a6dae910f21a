// The hardware facade of a bound mixer: its value controllers over the real
// model plug-in, the bulk plug-in, the Core MIDI stand-in and a simulated
// mixer, with the application's main thread on virtual time.

#include <MakerConfig.h>
#include <MeterValueController.h>
#include <MyValue.h>
#include <PrmValueController.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ChangedSettings.h"
#include "DeviceLayerRig.h"
#include "FilteredModelInfo.h"
#include "PlugInHardware.h"
#include "SignalRecorder.h"
#include "mixer/HostMessageAssembler.h"
#include "mixer/HostRequestDecoder.h"

namespace devicetest {
namespace {

using sim::mixer::HostRequest;
using sim::mixer::HostRequestKind;

// What the mixer understood of the computer's bytes, message by message.
std::vector<HostRequest> decoded(const bulktest::Bytes& bytes) {
  sim::mixer::HostMessageAssembler assembler(1 << 16);
  const sim::mixer::HostRequestDecoder decoder(model_config::kMakerMidiId);
  std::vector<HostRequest> requests;
  // A message the decoder makes nothing of is left out, so the result lists the understood
  // requests in the order of their bytes.
  assembler.feed(bytes, [&](std::span<const uint8_t> message) {
    if (auto request = decoder.decode(message)) requests.push_back(*request);
  });
  return requests;
}

// One line per request of the initial synchronisation's kinds.
std::vector<std::string> requestsOf(const bulktest::Bytes& bytes) {
  std::vector<std::string> seen;
  for (const HostRequest& request : decoded(bytes)) {
    switch (request.kind) {
      case HostRequestKind::DumpRequest:
        seen.push_back("dump request " + std::to_string(request.chunkId));
        break;
      case HostRequestKind::GetParameter:
        seen.push_back("get " + std::to_string(request.id) + "/" + std::to_string(request.channel));
        break;
      case HostRequestKind::GetPortStatus:
        seen.push_back("port status");
        break;
      case HostRequestKind::GetVersion:
        seen.push_back("version");
        break;
      case HostRequestKind::ModelIdRequest:
        seen.push_back("model id");
        break;
      default:
        // An unexpected kind gets a line too, so that comparing whole lists fails on it instead of
        // passing over it.
        seen.push_back("other " + std::to_string(int(request.kind)));
    }
  }
  return seen;
}

// Every test starts with a mixer of its model plugged in, the settings moved, the application
// running and the initial synchronisation finished. Several tests then build a second facade on
// the same instance, with altered model information, beside the application's own.
class BoundFacade : public DeviceLayerTest, public testing::WithParamInterface<MixerModel> {
 protected:
  void SetUp() override {
    DeviceLayerTest::SetUp();
    mixer = plugMixer(GetParam().name);
    // So the values compared below come only from what the sync brought.
    changeEverySetting(*mixer.mixer);
    startApplication();
    // A fatal failure here makes gtest skip the test body, so the tests can use the two pointers
    // set below without checking them for null.
    ASSERT_TRUE(runUntil([&] { return synchronised(); }));
    hardware = app->hardware();
    instance = app->bound();
  }

  // The initial synchronisation's last answer, the model id, has arrived.
  bool synchronised() {
    // Polled from before the facade exists, so the null test has to come first. The instance is
    // asked only once there is a facade.
    if (app->hardware() == nullptr || !app->bound()->isAvailable()) return false;
    Velmor::IValue* model = app->hardware()->getIValue(eSTATUS_INDEX(16), 0);
    return model != nullptr && model->getValue() == mixer.mixer->profile().modelId &&
           std::find(app->observer().lines.begin(), app->observer().lines.end(),
                     "model " + std::to_string(mixer.mixer->profile().modelId)) !=
               app->observer().lines.end();
  }

  // What the mixer receives while the call runs on the main thread.
  bulktest::Bytes sentBy(const std::function<void()>& call) {
    // Keeps the bytes past the former length, which relies on the record growing at its end. For
    // example, with 40 bytes recorded before the call and 52 after it, the last 12 are returned.
    const size_t before = mixer.side->joined().size();
    onMainAdvancing(call);
    const bulktest::Bytes all = mixer.side->joined();
    return bulktest::Bytes(all.begin() + std::ptrdiff_t(before), all.end());
  }

  // The first numeric parameter (channel 0) with these limits.
  unsigned short parameterWithRange(int minimum, int maximum) {
    // Goes by limits instead of a fixed id, so the tests do not depend on where a model puts such
    // a parameter. A parameter without a value in the facade is passed over, as callers use that
    // value. If none fits, the test is marked as failed but goes on with id 0.
    for (unsigned short id = 0; id < PRM_INDEX_MAX; ++id) {
      int low = 0;
      int high = 0;
      if (instance->isNumPrm(id) && instance->getPrmMinMax(id, 0, &low, &high) && low == minimum &&
          high == maximum && hardware->getIValue(ePRM_INDEX(id), 0)) {
        return id;
      }
    }
    ADD_FAILURE() << "no parameter of range " << minimum << ".." << maximum;
    return 0;
  }

  // The mixer belongs to the fixture, while the facade and the instance below are borrowed from
  // the application. Both pointers end with the instance, so they must not be used after an unplug
  // or after the application has stopped.
  PluggedMixer mixer;
  BoundHardware* hardware = nullptr;
  Instance* instance = nullptr;
};

TEST_P(BoundFacade, EveryControllerHoldsItsValues) {
  int parameters = 0;
  for (int i = 0; i < PRM_INDEX_MAX; ++i) {
    // Walks every bus and channel the facade reports and counts the values found. The expected
    // number comes from the mixer itself, as the sum of its channel counts.
    for (int bus = 0; bus < hardware->getPrmBusCount(ePRM_INDEX(i)); ++bus) {
      for (int ch = 0; ch < hardware->getPrmChCount(ePRM_INDEX(i), bus); ++ch) {
        if (hardware->getIValue(ePRM_INDEX(i), bus, ch) != nullptr) ++parameters;
      }
    }
  }
  int expectedParameters = 0;
  for (uint16_t id = 0; id < PRM_INDEX_MAX; ++id)
    expectedParameters += mixer.mixer->channelCount(id);
  EXPECT_EQ(parameters, expectedParameters);

  int meters = 0;
  for (int m = 0; m < METER_INDEX_MAX; ++m) {
    for (int ch = 0; ch < hardware->getMeterChCount(eMETER_INDEX(m)); ++ch) {
      // Two values per meter channel: one with the peak flag and one without.
      EXPECT_EQ(hardware->getMeterTypeCount(eMETER_INDEX(m), ch), 2);
      for (bool peak : {false, true}) {
        if (hardware->getIValue(eMETER_INDEX(m), ch, peak) != nullptr) ++meters;
      }
    }
  }
  EXPECT_EQ(meters, mixer.mixer->profile().meterCount);

  int status = 0;
  for (int s = 0; s < STATUS_INDEX_MAX; ++s) {
    // The facade is not asked for a count of sub-numbers here, so 256 of them are probed and a
    // null marks one without an item.
    for (int sub = 0; sub < 256; ++sub) {
      if (hardware->getIValue(eSTATUS_INDEX(s), sub) != nullptr) ++status;
    }
  }
  // Seven single items, the port items sized by the model, ten HDMI bytes, the model id.
  int ports = 0;
  // These specifications hold the port counts. Each port has an enable item and a type item, hence
  // the factor two below: with five ports in all, 7 + 2 * 5 + 10 + 1 = 28 values are expected.
  for (int spec : {14, 15, 16, 18}) {
    unsigned short count = 0;
    ASSERT_TRUE(hardware->getNumSpec(count, eNUMSPEC_INDEX(spec), 0));
    ports += count;
  }
  EXPECT_EQ(status, 7 + 2 * ports + 10 + 1);
  for (int f = 0; f < FUNCTION_INDEX_MAX; ++f) {
    EXPECT_NE(hardware->getIValue(eFUNCTION_INDEX(f), 0), nullptr);
  }
  EXPECT_EQ(hardware->getIValue(eFUNCTION_INDEX(0), 1), nullptr);
  // The facade's own total has to match what was found by index, so no value exists that the loops
  // above could not reach.
  EXPECT_EQ(hardware->countValues(), parameters + meters + status + FUNCTION_INDEX_MAX);
}

TEST_P(BoundFacade, MetersAreNamedByTheirPositionInTheMeterData) {
  // A controller of the test's own, made for the bound facade; it is terminated by hand at the
  // end, before it goes out of scope.
  MeterValueController meters(hardware);
  ASSERT_TRUE(onMainAdvancing([&] { return meters.initialize(); }));
  ASSERT_EQ(meters.countValues(), 68);
  for (int i = 0; i < meters.countValues(); ++i) {
    EXPECT_STREQ(meters.getNameByIndex(i), ("meter_" + std::to_string(i)).c_str());
    unsigned short position = 0;
    // The way back from tag to position must give the index the value was fetched with, or meter
    // data would land on the wrong value.
    ASSERT_TRUE(meters.getMeterIdByTag(position, meters.getValueByIndex(i)->getTag()));
    EXPECT_EQ(position, i);
    EXPECT_EQ(meters.getValueByIndex(i)->getMinValue(), -1210);
    EXPECT_EQ(meters.getValueByIndex(i)->getMaxValue(), 8191);
  }
  // One past the last index, 67, gives null instead of reading beyond the list.
  EXPECT_EQ(meters.getValueByIndex(68), nullptr);
  meters.terminate();
}

TEST_P(BoundFacade, EveryParameterValueHoldsTheMixersMemory) {
  // Counts the comparisons, so that the test cannot pass by finding no values at all.
  int compared = 0;
  for (int i = 0; i < PRM_INDEX_MAX; ++i) {
    for (int ch = 0; ch < hardware->getPrmChCount(ePRM_INDEX(i), 0); ++ch) {
      Velmor::IValue* value = hardware->getIValue(ePRM_INDEX(i), ch);
      if (value == nullptr) continue;
      const std::optional<int32_t> held = mixer.mixer->parameter(uint16_t(i), uint16_t(ch));
      ASSERT_TRUE(held.has_value()) << g_prmKeys[size_t(i)];
      EXPECT_EQ(value->getValue(), *held) << g_prmKeys[size_t(i)] << " channel " << ch;
      ++compared;
    }
  }
  EXPECT_GT(compared, 0);
}

TEST_P(BoundFacade, AUserValuePastTheMaximumIsClampedAndItsEchoIgnored) {
  const unsigned short id = parameterWithRange(0, 10);
  auto* value = dynamic_cast<MyValue*>(hardware->getIValue(ePRM_INDEX(id), 0));
  ASSERT_NE(value, nullptr);
  // A known start, made before the recorder listens: 12 is then a real change, and the signal of
  // this step is not among the recorded ones.
  ASSERT_TRUE(onMainAdvancing([&] { return instance->setPrm(id, 0, 3); }));
  SignalRecorder recorder;
  ASSERT_TRUE(recorder.listen(value));
  // The user's 12 takes two ways. The value clamps it to its maximum and holds 10, while the
  // signal and the message to the mixer still carry 12. The mixer then clamps on its own side and
  // also ends at 10.
  const std::vector<HostRequest> sent = decoded(sentBy([&] { value->setValue2(12, true); }));
  EXPECT_EQ(value->getValue(), 10);
  // The change signal carries the user's number; the plug-in's echo made no second one.
  const std::string change1 = "change1 " + std::to_string(value->getTag());
  EXPECT_EQ(recorder.events, (std::vector<std::string>{change1, "change 12"}));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].kind, HostRequestKind::SetParameter);
  EXPECT_EQ(sent[0].id, id);
  EXPECT_EQ(sent[0].value, 12);
  // Gives the mixer's answer time to come back; if it were emitted again, the count of two events
  // would grow.
  runFor(100 * kMs);
  EXPECT_EQ(mixer.mixer->parameter(id, 0), 10);
  EXPECT_EQ(recorder.events.size(), 2u);
  // The value the plug-in holds already: nothing is sent.
  EXPECT_TRUE(sentBy([&] { value->setValue2(10, true); }).empty());
}

TEST_P(BoundFacade, AKnobTurnedOnTheMixerReachesTheValueEvenUnchanged) {
  const unsigned short id = parameterWithRange(0, 10);
  auto* value = dynamic_cast<MyValue*>(hardware->getIValue(ePRM_INDEX(id), 0));
  ASSERT_NE(value, nullptr);
  SignalRecorder recorder;
  ASSERT_TRUE(recorder.listen(value));
  ASSERT_TRUE(mixer.mixer->turnKnob(id, 0, 7));
  ASSERT_TRUE(runUntil([&] { return value->getValue() == 7; }));
  // The value is right already, but a surplus signal could still be on its way; waiting lets it
  // show up before the comparison.
  runFor(100 * kMs);
  const std::string change1 = "change1 " + std::to_string(value->getTag());
  // One emission is recorded as two events, the tagged "change1" and the plain "change", so the
  // counts of events in these tests are twice the number of emissions.
  EXPECT_EQ(recorder.events, (std::vector<std::string>{change1, "change 7"}));
  // The model plug-ins ask for every update: the same number from the device
  // is emitted again, and its signal goes back to the controller, which
  // finds the plug-in holding it already and sends nothing.
  EXPECT_TRUE(sentBy([&] { hardware->notifyInstancePrmUpdate(id, 0, 7, "", instance); }).empty());
  EXPECT_EQ(recorder.events, (std::vector<std::string>{change1, "change 7", change1, "change 7"}));
  // A notification for an id no key covers is ignored.
  onMainAdvancing([&] { hardware->notifyInstancePrmUpdate(4000, 0, 1, "", instance); });
  EXPECT_EQ(recorder.events.size(), 4u);
}

TEST_P(BoundFacade, AKnobReportedAgainWithTheSameNumberIsReEmittedOnlyInItsFlaggedForm) {
  const unsigned short id = parameterWithRange(0, 10);
  auto* value = dynamic_cast<MyValue*>(hardware->getIValue(ePRM_INDEX(id), 0));
  ASSERT_NE(value, nullptr);
  ASSERT_TRUE(mixer.mixer->turnKnob(id, 0, 6));
  ASSERT_TRUE(runUntil([&] { return value->getValue() == 6; }));
  // The model plug-in drops a report that changes nothing unless the mixer
  // flags it as a change; a flagged one reaches the value, which the plug-in
  // asks to update, and goes out again as a signal.
  const struct {
    bool flagged;
    size_t emitted;
  } cases[] = {{false, 0}, {true, 2}, {false, 0}, {true, 2}};
  // Each form is tried twice, in turn, so that a result depending on the report before it would
  // show.
  for (const auto& c : cases) {
    // A fresh recorder for each turn makes the count start at zero: two events mean one emission.
    SignalRecorder recorder;
    ASSERT_TRUE(recorder.listen(value));
    const size_t sentBefore = mixer.side->joined().size();
    ASSERT_TRUE(mixer.mixer->turnKnob(id, 0, 6, c.flagged));
    runFor(100 * kMs);
    EXPECT_EQ(recorder.events.size(), c.emitted) << "flagged " << c.flagged;
    EXPECT_EQ(value->getValue(), 6);
    // The re-emitted value is the one the plug-in holds: nothing goes back.
    EXPECT_EQ(mixer.side->joined().size(), sentBefore) << "flagged " << c.flagged;
  }
}

TEST_P(BoundFacade, TheDisplayListHasTheModelsTextOfEveryValue) {
  const unsigned short id = parameterWithRange(0, 4);
  // The list starts with an entry to show that texts are appended and nothing is cleared. The
  // range 0 to 4 adds five texts, which makes six entries, with the text of value v at position v
  // + 1.
  std::vector<std::string> list = {"kept"};
  ASSERT_TRUE(hardware->getPrmDispStrList(list, ePRM_INDEX(id)));
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list[0], "kept");
  for (int v = 0; v <= 4; ++v) {
    std::string text;
    ASSERT_TRUE(instance->getPrmDispStr(id, 0, v, text));
    EXPECT_EQ(list[size_t(v + 1)], text);
  }
}

TEST_P(BoundFacade, StatusItemsHoldTheInstancesStateAndTheMixersAnswers) {
  Velmor::IValue* firmware = hardware->getIValue(eSTATUS_INDEX(1), 0);
  ASSERT_NE(firmware, nullptr);
  EXPECT_EQ(std::string(firmware->getString()), instance->getFirmwareVersion());
  EXPECT_EQ(hardware->getIValue(eSTATUS_INDEX(3), 0)->getValue(), 48000);
  EXPECT_EQ(hardware->getIValue(eSTATUS_INDEX(0), 0)->getValue(), 0);
  // The last sampling rate of these models is 1920.
  EXPECT_EQ(hardware->getIValue(eSTATUS_INDEX(3), 0)->getMaxValue(), 1920 * 100000);
  // The instance's port notifications set the port items. These models have
  // two input ports and one mix bus, so a second mix bus finds no value.
  ASSERT_EQ(hardware->getIValue(eSTATUS_INDEX(9), 1), nullptr);
  // The first argument selects the kind of port: enable items start at 7 and type items at 11. So
  // kind 0 sets item 7, kind 2 sets item 9, and a type of kind 3 sets item 14. The first call
  // names a second mix bus, which has no value, and must pass without effect. Item 6 reads 1
  // between start and end and 0 afterwards.
  onMainAdvancing([&] {
    hardware->notifyInstancePortStatusChangeStart();
    EXPECT_EQ(hardware->getIValue(eSTATUS_INDEX(6), 0)->getValue(), 1);
    hardware->notifyInstancePortEnableChanged(2, 1, 1);
    hardware->notifyInstancePortEnableChanged(0, 1, 1);
    hardware->notifyInstancePortEnableChanged(2, 0, 1);
    hardware->notifyInstancePortTypeChanged(3, 1, 5);
    hardware->notifyInstancePortStatusChangeEnd();
  });
  // The first input keeps what the mixer's port status said.
  EXPECT_EQ(hardware->getIValue(eSTATUS_INDEX(7), 0)->getValue(),
            mixer.mixer->profile().portStatus[0][0] & 7);
  EXPECT_EQ(hardware->getIValue(eSTATUS_INDEX(7), 1)->getValue(), 1);
  EXPECT_EQ(hardware->getIValue(eSTATUS_INDEX(9), 0)->getValue(), 1);
  EXPECT_EQ(hardware->getIValue(eSTATUS_INDEX(14), 1)->getValue(), 5);
  EXPECT_EQ(hardware->getIValue(eSTATUS_INDEX(14), 1)->getMaxValue(), 127);
  EXPECT_EQ(hardware->getIValue(eSTATUS_INDEX(6), 0)->getValue(), 0);
}

TEST_P(BoundFacade, TheMixersPortStatusFillsThePortItems) {
  // Each entry of the mixer's four lists (inputs, playback, mix buses,
  // outputs) is a state in its low three bits and a type above them.
  const std::array<std::vector<uint8_t>, 4>& lists = mixer.mixer->profile().portStatus;
  // Compares the items with the mixer's lists and also wants at least five ports compared, because
  // skipped ports alone would otherwise count as a match.
  const auto itemsHoldTheLists = [&] {
    int held = 0;
    for (int kind = 0; kind < 4; ++kind) {
      for (size_t port = 0; port < lists[size_t(kind)].size(); ++port) {
        Velmor::IValue* enable = hardware->getIValue(eSTATUS_INDEX(7 + kind), int(port));
        Velmor::IValue* type = hardware->getIValue(eSTATUS_INDEX(11 + kind), int(port));
        // A port past the model's count has no item.
        if (enable == nullptr || type == nullptr) continue;
        // An entry of 43, for example, is 5 * 8 + 3: state 3 in the enable item and type 5 in the
        // type item.
        if (enable->getValue() != (lists[size_t(kind)][port] & 7) ||
            type->getValue() != (lists[size_t(kind)][port] >> 3))
          return false;
        ++held;
      }
    }
    return held >= 5;
  };
  // The initial synchronisation asked for it.
  EXPECT_TRUE(itemsHoldTheLists());
  auto* changing = dynamic_cast<MyValue*>(hardware->getIValue(eSTATUS_INDEX(6), 0));
  ASSERT_NE(changing, nullptr);
  EXPECT_EQ(changing->getValue(), 0);
  // Asked again, the same answer only opens and closes a change.
  SignalRecorder recorder;
  ASSERT_TRUE(recorder.listen(changing));
  onMainAdvancing([&] { hardware->queryPortStatus(); });
  // Four events are two emissions of item 6: to 1 when the answer opens a change, and back to 0
  // when it closes it.
  ASSERT_TRUE(runUntil([&] { return recorder.events.size() >= 4; }));
  const std::string change1 = "change1 " + std::to_string(changing->getTag());
  EXPECT_EQ(recorder.events, (std::vector<std::string>{change1, "change 1", change1, "change 0"}));
  EXPECT_TRUE(itemsHoldTheLists());
}

TEST_P(BoundFacade, HdmiInformationFromTheMixerFillsItsTenItems) {
  // The call only asks; the bytes arrive later, so the items are polled below instead of being
  // read at once.
  onMainAdvancing([&] { hardware->queryHDMIInfo(); });
  const std::vector<uint8_t>& bytes = mixer.mixer->profile().hdmiInfo;
  // Checked first because the loop below uses the item of every byte without a null test, and
  // there are ten items.
  ASSERT_EQ(bytes.size(), 10u);
  ASSERT_TRUE(runUntil([&] {
    for (size_t j = 0; j < bytes.size(); ++j) {
      if (hardware->getIValue(eSTATUS_INDEX(15), int(j))->getValue() != bytes[j]) return false;
    }
    return true;
  }));
}

TEST_P(BoundFacade, TheInitialSynchronisationReachesTheMixerInItsOrder) {
  // Runs the procedure a second time on a facade that is already synchronised. Comparing the whole
  // list catches a missing or an additional request as well as a changed order.
  EXPECT_EQ(requestsOf(sentBy([&] { hardware->initialSyncProcedure(); })),
            (std::vector<std::string>{"dump request 3", "get 264/0", "get 265/0", "get 266/0",
                                      "get 267/0", "get 268/0", "get 275/0", "get 279/0",
                                      "port status", "version", "model id"}));
}

TEST_P(BoundFacade, ADirtyFlagTheModelDoesNotKnowIsNotAskedFor) {
  // Hiding this one key takes "get 266/0" out of the list and leaves the other requests in their
  // order. The filter is declared before the facade, so it outlives the facade that reads from it.
  FilteredModelInfo filtered(instance->info(), {"dirty_game_fx"}, "", 0);
  PlugInHardware facade(instance->mem(), &filtered, instance);
  ASSERT_TRUE(onMainAdvancing([&] { return facade.initialize(); }));
  EXPECT_EQ(requestsOf(sentBy([&] { facade.initialSyncProcedure(); })),
            (std::vector<std::string>{"dump request 3", "get 264/0", "get 265/0", "get 267/0",
                                      "get 268/0", "get 275/0", "get 279/0", "port status",
                                      "version", "model id"}));
  // Terminated on the main thread before the locals end, as the facade was given an instance that
  // lives on after this test's objects.
  EXPECT_TRUE(onMainAdvancing([&] { return facade.terminate(); }));
}

// The model's information with one numeric specification replaced.
class ReplacedNumSpec : public FilteredModelInfo {
 public:
  // Hides and moves nothing itself; the base class serves just to pass on every other question.
  // The values are owned here, and callers get a pointer into them, so this object must outlive
  // the facade that reads it.
  ReplacedNumSpec(IModelInfo* inner, std::string key, std::vector<uint16_t> values)
      : FilteredModelInfo(inner, {}, "", 0), key_(std::move(key)), values_(std::move(values)) {}
  bool GetNumSpecIndex(uint16_t* index, const char* key) override {
    if (key_ != key) return FilteredModelInfo::GetNumSpecIndex(index, key);
    *index = kIndex;
    return true;
  }
  bool GetNumSpecData(const uint16_t** values, uint16_t* count, uint16_t index) override {
    if (index != kIndex) return FilteredModelInfo::GetNumSpecData(values, count, index);
    *values = values_.data();
    *count = uint16_t(values_.size());
    return true;
  }

 private:
  // The same number as the base class uses for a moved parameter, without a clash: the base
  // compares it in parameter data, this class in numeric specifications.
  static constexpr uint16_t kIndex = 9999;
  std::string key_;
  std::vector<uint16_t> values_;
};

TEST_P(BoundFacade, APortEnableOfTheSecondMixBusSetsItsItem) {
  // The real models have one mix bus, so the count is replaced by 2 to give items 9 and 13 a
  // second value. Enabling the second bus must then leave the first at 0.
  ReplacedNumSpec info(instance->info(), "spc_sys_cnt_mixbus", {2});
  PlugInHardware facade(instance->mem(), &info, instance);
  ASSERT_TRUE(onMainAdvancing([&] { return facade.initialize(); }));
  ASSERT_NE(facade.getIValue(eSTATUS_INDEX(13), 1), nullptr);
  onMainAdvancing([&] { facade.notifyInstancePortEnableChanged(2, 1, 1); });
  EXPECT_EQ(facade.getIValue(eSTATUS_INDEX(9), 1)->getValue(), 1);
  EXPECT_EQ(facade.getIValue(eSTATUS_INDEX(9), 0)->getValue(), 0);
  EXPECT_TRUE(onMainAdvancing([&] { return facade.terminate(); }));
}

TEST_P(BoundFacade, TheSampleRateItemsMaximumStopsAtTheLargestNumberAValueHolds) {
  // The maximum is the last rate times 100000, held to the range of an int. 21474 gives
  // 2147400000, which still fits below 2147483647; 21475 would give 2147500000 and is cut to the
  // limit.
  const struct {
    uint16_t lastRate;
    int maximum;
  } cases[] = {{1920, 1920 * 100000}, {21474, 2147400000}, {21475, INT32_MAX}, {65535, INT32_MAX}};
  for (const auto& c : cases) {
    // The first rate, 441, stays the same in all cases, which shows that the last entry decides.
    ReplacedNumSpec info(instance->info(), "sys_samplingrate", {441, c.lastRate});
    PlugInHardware facade(instance->mem(), &info, instance);
    ASSERT_TRUE(onMainAdvancing([&] { return facade.initialize(); }));
    EXPECT_EQ(facade.getIValue(eSTATUS_INDEX(3), 0)->getMaxValue(), c.maximum) << c.lastRate;
    EXPECT_TRUE(onMainAdvancing([&] { return facade.terminate(); }));
  }
}

TEST_P(BoundFacade, WithoutTheSizingSpecificationsEachStatusItemHasOneValueOfMaximumOne) {
  FilteredModelInfo filtered(instance->info(),
                             {"sys_samplingrate", "spc_sys_cnt_inprt", "spc_sys_cnt_plybkprt",
                              "spc_sys_cnt_outprt", "spc_sys_cnt_mixbus"},
                             "", 0);
  PlugInHardware facade(instance->mem(), &filtered, instance);
  ASSERT_TRUE(onMainAdvancing([&] { return facade.initialize(); }));
  // With the specifications hidden, each of these items falls back to a single value, so
  // sub-number 1 finds nothing. The type items, 11 to 14, keep their maximum of 127, which does
  // not come from the hidden keys; the others get 1.
  for (int index = 3; index <= 14; ++index) {
    if (index == 6) continue;
    ASSERT_NE(facade.getIValue(eSTATUS_INDEX(index), 0), nullptr) << index;
    EXPECT_EQ(facade.getIValue(eSTATUS_INDEX(index), 1), nullptr) << index;
    EXPECT_EQ(facade.getIValue(eSTATUS_INDEX(index), 0)->getMaxValue(), index >= 11 ? 127 : 1)
        << index;
  }
  EXPECT_TRUE(onMainAdvancing([&] { return facade.terminate(); }));
}

TEST_P(BoundFacade, WithoutTheMeterRangeTheFacadeDoesNotInitialize) {
  FilteredModelInfo filtered(instance->info(), {"sys_meter_rng"}, "", 0);
  PlugInHardware facade(instance->mem(), &filtered, instance);
  // The missing range stops the initialisation partway. Parameters exist by then but status items
  // do not, so the checks below also fix the order in which the kinds are made.
  EXPECT_FALSE(onMainAdvancing([&] { return facade.initialize(); }));
  // What was made stays until terminate: the parameters, no meters.
  EXPECT_NE(facade.getIValue(ePRM_INDEX(3), 0), nullptr);
  EXPECT_EQ(facade.getIValue(eMETER_INDEX(0), 0, false), nullptr);
  EXPECT_EQ(facade.getIValue(eSTATUS_INDEX(1), 0), nullptr);
  // Terminating after a failed start must still succeed and release the values made so far.
  EXPECT_TRUE(onMainAdvancing([&] { return facade.terminate(); }));
  EXPECT_EQ(facade.countValues(), 0);
}

TEST_P(BoundFacade, FromPlugToUnplugEverythingTravelsThroughTheValues) {
  // The whole memory arrived in the values.
  for (int i = 0; i < PRM_INDEX_MAX; ++i) {
    Velmor::IValue* value = hardware->getIValue(ePRM_INDEX(i), 0);
    if (value != nullptr) {
      EXPECT_EQ(value->getValue(), mixer.mixer->parameter(uint16_t(i), 0));
    }
  }
  // An edit from the user interface reaches the mixer; its answers make no loop.
  const unsigned short id = parameterWithRange(0, 10);
  auto* value = dynamic_cast<MyValue*>(hardware->getIValue(ePRM_INDEX(id), 0));
  ASSERT_NE(value, nullptr);
  SignalRecorder recorder;
  ASSERT_TRUE(recorder.listen(value));
  // Picks a number the value does not hold, since setting the same one again would send nothing.
  const int edited = value->getValue() == 4 ? 5 : 4;
  onMainAdvancing([&] { value->setValue2(edited, true); });
  ASSERT_TRUE(runUntil([&] { return mixer.mixer->parameter(id, 0) == edited; }));
  // Half a second for the mixer's answers; a loop between value and device would add to the two
  // events of the one edit.
  runFor(500 * kMs);
  EXPECT_EQ(recorder.events.size(), 2u);
  EXPECT_EQ(value->getValue(), edited);
  // A knob turned on the mixer.
  ASSERT_TRUE(mixer.mixer->turnKnob(id, 0, 9));
  ASSERT_TRUE(runUntil([&] { return value->getValue() == 9; }));
  // Meters while the active sense goes on, and none after it stopped.
  auto* meter = dynamic_cast<MyValue*>(hardware->getIValue(eMETER_INDEX(0), 0, false));
  ASSERT_NE(meter, nullptr);
  SignalRecorder meterRecorder;
  ASSERT_TRUE(meterRecorder.listen(meter));
  // Active sense is sent just once here. Meter reports must arrive during the first second and
  // have ended five seconds after the start, so the last two seconds add no event.
  onMainAdvancing([&] {
    hardware->queryStartMeter();
    hardware->querySendActiveSense();
  });
  runFor(1000 * kMs);
  EXPECT_GT(meterRecorder.events.size(), 0u);
  runFor(4000 * kMs);
  const size_t stopped = meterRecorder.events.size();
  runFor(2000 * kMs);
  EXPECT_EQ(meterRecorder.events.size(), stopped);
  // Unplugged: the facade and its values go with the instance.
  unplug(bulktest::kLocation);
  // From here on the facade, the instance and the value pointers taken above must not be used.
  ASSERT_TRUE(runUntil([&] { return app->hardware() == nullptr; }));
  EXPECT_EQ(app->bound(), nullptr);
  EXPECT_TRUE(app->manager().instances().empty());
}

TEST_P(BoundFacade, TwelveHdmiBytesFillTheTenItemsAndAResultIsKeptAsReported) {
  unsigned char bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  onMainAdvancing([&] {
    // Bytes 1 to 10 fill the items, and the last two are dropped, as there is no eleventh item.
    hardware->notifyHdmiInfo(bytes, sizeof bytes);
    hardware->notifyFunctionSaveConfig(3);
  });
  for (int j = 0; j < 10; ++j)
    EXPECT_EQ(hardware->getIValue(eSTATUS_INDEX(15), j)->getValue(), j + 1);
  EXPECT_EQ(hardware->getIValue(eSTATUS_INDEX(15), 10), nullptr);
  Velmor::IValue* save = hardware->getIValue(eFUNCTION_INDEX(0), 0);
  // A result from the device is stored as it came: 3 stays 3 although the maximum is 1, unlike a
  // number set by the user, which is clamped.
  EXPECT_EQ(save->getValue(), 3);
  EXPECT_EQ(save->getMaxValue(), 1);
}

TEST_P(BoundFacade, TheMixersAnswerToASaveReachesTheSaveValue) {
  auto* save = dynamic_cast<MyValue*>(hardware->getIValue(eFUNCTION_INDEX(0), 0));
  ASSERT_NE(save, nullptr);
  SignalRecorder recorder;
  // Listening starts before the request goes out, so the answer cannot be missed.
  ASSERT_TRUE(recorder.listen(save));
  // 0x10001 is 65537; its low 16 bits are 1, the slot the mixer receives.
  const std::vector<HostRequest> sent =
      decoded(sentBy([&] { hardware->querySaveConfig(0x10001); }));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].kind, HostRequestKind::SaveConfig);
  // The slot is cut to 16 bits.
  EXPECT_EQ(sent[0].number, 1u);
  ASSERT_TRUE(runUntil([&] { return !recorder.events.empty(); }));
  EXPECT_EQ(recorder.events.size(), 2u);
}

TEST_P(BoundFacade, AFunctionTagFindsTheStatusItemOfTheSameNumber) {
  Velmor::IValue* save = hardware->getIValue(eFUNCTION_INDEX(0), 0);
  ASSERT_NE(save, nullptr);
  Velmor::IValue* active = hardware->getIValue(eSTATUS_INDEX(0), 0);
  // The two kinds share tag numbers, and a search by tag gives the status item. A function's value
  // therefore has to be fetched by its index, never by its tag.
  EXPECT_EQ(save->getTag(), active->getTag());
  EXPECT_EQ(hardware->getIValueByTag(save->getTag()), active);
  Velmor::IValue* meter = hardware->getIValue(eMETER_INDEX(0), 0, true);
  ASSERT_NE(meter, nullptr);
  EXPECT_EQ(hardware->getIValueByTag(meter->getTag()), meter);
  EXPECT_EQ(hardware->getIValueByTag(0), nullptr);
}

TEST_P(BoundFacade, AFacadeWhoseInstanceEndedStillReleasesEverything) {
  // A second facade on the live instance, so that its end can be announced to this one alone while
  // the application's goes on.
  BoundHardware facade(instance);
  ASSERT_TRUE(onMainAdvancing([&] { return facade.initialize(); }));
  EXPECT_EQ(facade.countValues(), hardware->countValues());
  // An end announced for another instance, here null, is ignored; the one below, for its own
  // instance, makes the facade drop its pointer.
  facade.notifyInstanceWillTerminate(nullptr);
  EXPECT_EQ(facade.instance(), instance);
  facade.notifyInstanceWillTerminate(instance);
  EXPECT_EQ(facade.instance(), nullptr);
  // Without an instance the requests do nothing: they neither fail nor reach the mixer.
  EXPECT_TRUE(sentBy([&] {
                facade.initialSyncProcedure();
                facade.queryFirmwareVersion();
              }).empty());
  EXPECT_NE(facade.getIValue(ePRM_INDEX(3), 0), nullptr);
  // False because the instance is gone, yet the values and child objects are released all the
  // same. The instance was not told, so the test takes the facade off its list by hand before the
  // facade goes out of scope.
  EXPECT_FALSE(facade.terminate());
  EXPECT_EQ(facade.countValues(), 0);
  EXPECT_EQ(facade.getIValue(ePRM_INDEX(3), 0), nullptr);
  EXPECT_EQ(facade.getIValue(eSTATUS_INDEX(1), 0), nullptr);
  EXPECT_TRUE(facade.children().isEmpty());
  // This instance goes on: it still lists the facade that heard of its end.
  EXPECT_TRUE(instance->unregisterNotification(&facade));
}

TEST_P(BoundFacade, MetersStreamWhileActiveSenseContinuesAndStopWhenItStops) {
  std::vector<uint16_t> levels;
  std::vector<int16_t> db;
  // Every meter gets numbers of its own, so a value that shows another meter's number or repeats
  // one is noticed. Meter 3, for example, gets level 2326 and -30 decibels.
  for (int i = 0; i < mixer.mixer->profile().meterCount; ++i) {
    levels.push_back(uint16_t(2026 + 100 * i));
    db.push_back(int16_t(-10 * i));
  }
  mixer.mixer->setMeterValues(levels, db);
  auto* last = dynamic_cast<MyValue*>(hardware->getIValue(eMETER_INDEX(5), 1, true));
  ASSERT_NE(last, nullptr);
  SignalRecorder recorder;
  ASSERT_TRUE(recorder.listen(last));
  onMainAdvancing([&] {
    hardware->queryStartMeter();
    hardware->querySendActiveSense();
  });
  // Active sense is repeated each second to keep the reports coming; the last one is sent at the
  // end of the third second.
  for (int second = 0; second < 3; ++second) {
    runFor(1000 * kMs);
    onMainAdvancing([&] { hardware->querySendActiveSense(); });
  }
  const size_t streamed = recorder.events.size();
  // A report every 50 ms, level and decibels, for three seconds.
  EXPECT_GT(streamed, 2u * 2 * 50);
  // Each number of the last decibel report went to a value of its own.
  std::vector<int> shown;
  for (int m = 0; m < METER_INDEX_MAX; ++m) {
    for (int ch = 0; ch < hardware->getMeterChCount(eMETER_INDEX(m)); ++ch) {
      for (bool peak : {false, true})
        shown.push_back(hardware->getIValue(eMETER_INDEX(m), ch, peak)->getValue());
    }
  }
  // Both lists are sorted because the order of the loops need not be the order of the report; what
  // counts is that each number appears once.
  std::sort(shown.begin(), shown.end());
  std::vector<int> reported(db.begin(), db.end());
  std::sort(reported.begin(), reported.end());
  EXPECT_EQ(shown, reported);
  runFor(5000 * kMs);
  const size_t afterStop = recorder.events.size();
  runFor(2000 * kMs);
  EXPECT_EQ(recorder.events.size(), afterStop);
  // Reports may run on for a while after the last active sense, but for less than 240 events,
  // which is three seconds of streaming.
  EXPECT_LT(afterStop - streamed, 2u * 2 * 60);
}

// Runs every test once for each model, with the model's name at the end of the test name, so a
// failure shows which mixer it concerns.
INSTANTIATE_TEST_SUITE_P(Models, BoundFacade, testing::ValuesIn(kBothModels), modelName);

}  // namespace
}  // namespace devicetest
