// The parameter accessor over real device values of a bound QK20: binding in
// either order, the value's forms, the limit rule of setValue, display texts
// as numbers and the zero point of a level.

#include <ParameterAccessor.h>

#include <QPointF>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <cmath>
#include <limits>

#include "BridgeRig.h"

namespace apptest {
namespace {

using devicetest::PluggedMixer;
using sim::mixer::HostRequestKind;

// The mixer is bound before each test body runs. Accessors made through bound() belong to the
// fixture and live until TearDown, so a test may keep plain references to them.
class AccessorOverMixer : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    mixer = bindReady();
  }
  void TearDown() override {
    // The accessors go before the base fixture is torn down, so here they are destroyed ahead of
    // it. The opposite order has its own test at the end of this group.
    onMainAdvancing([&] { accessors.clear(); });
    BridgeTest::TearDown();
  }

  // Sets the channel first, so the accessor binds when the id arrives. The check is an EXPECT
  // because an ASSERT can only be used in a function returning void.
  ParameterAccessor& bound(ParameterID::ID id, int channel = 0) {
    // Each accessor has its own allocation, so a reference returned earlier stays valid when a
    // second call makes the vector grow.
    accessors.push_back(std::make_unique<ParameterAccessor>());
    ParameterAccessor& accessor = *accessors.back();
    onMainAdvancing([&] {
      accessor.setChannelNo(channel);
      accessor.setParamID(id);
    });
    EXPECT_TRUE(accessor.isActive()) << id;
    return accessor;
  }
  // Call it only while the mixer is bound and for an id it has: getIValue answers null after an
  // unplug, and the result is dereferenced at once.
  MyValue& valueOf(ParameterID::ID id, int channel = 0) { return *bridge->getIValue(id, channel); }

  PluggedMixer mixer;
  std::vector<std::unique_ptr<ParameterAccessor>> accessors;
};

TEST_F(AccessorOverMixer, AFreshAccessorAnswersNeutralValues) {
  // A mixer is bound, but this accessor gets neither id nor channel, so the answers below are
  // those of the unbound state.
  ParameterAccessor accessor;
  EXPECT_EQ(accessor.paramID(), ParameterID::PARAM_INDEX_MAX);
  EXPECT_EQ(accessor.channelNo(), -1);
  EXPECT_FALSE(accessor.isActive());
  EXPECT_EQ(accessor.value(), QVariant(0));
  EXPECT_EQ(accessor.value(ParameterAccessor::STRING), QVariant(QString()));
  EXPECT_EQ(accessor.value(ParameterAccessor::BOOL), QVariant(false));
  EXPECT_EQ(accessor.minimum(ParameterAccessor::STRING), QVariant(QString()));
  EXPECT_EQ(accessor.realValue(), QVariant(0));
  // Here -1 means that there is no zero point; a bound level whose texts carry a unit gives the
  // same answer.
  EXPECT_EQ(accessor.zeroDBValue(), QVariant(-1));
}

TEST_F(AccessorOverMixer, TheValuesFormsComeFromTheDevice) {
  ParameterAccessor& level = bound(ParameterID::PARAM_MIC_GATE_LEVEL);
  MyValue& value = valueOf(ParameterID::PARAM_MIC_GATE_LEVEL);
  const int current = value.getValue();
  EXPECT_EQ(level.value(), QVariant(current));
  EXPECT_EQ(level.value(ParameterAccessor::BOOL), QVariant(current != 0));
  // A form number that is cast from 7 answers 0, just as the plain value of an unbound accessor
  // does.
  EXPECT_EQ(level.value(ParameterAccessor::ExpressionType(7)), QVariant(0));
  char text[256] = {};
  // The expected text is read straight from the device value, so the comparison does not depend on
  // how this model words its levels.
  value.toString(text, sizeof text);
  EXPECT_EQ(level.value(ParameterAccessor::STRING).toString(), QString::fromUtf8(text));
  EXPECT_EQ(level.minimum(), QVariant(0));
  EXPECT_EQ(level.maximuim(), QVariant(100));
  EXPECT_EQ(level.initial(), QVariant(value.getDefault()));
  // The limits turn into booleans by the same non-zero rule as the value: 100 gives true and 0
  // gives false.
  EXPECT_EQ(level.maximuim(ParameterAccessor::BOOL), QVariant(true));
  EXPECT_EQ(level.minimum(ParameterAccessor::BOOL), QVariant(false));
}

TEST_F(AccessorOverMixer, TheTextOfAnotherValueLeavesTheValueAndTheMixerAlone) {
  ParameterAccessor& level = bound(ParameterID::PARAM_MIC_GATE_LEVEL);
  MyValue& value = valueOf(ParameterID::PARAM_MIC_GATE_LEVEL);
  // 40 lies strictly between the limits 0 and 100, so a limit text made by moving the value for a
  // moment would show up in the spies below.
  onMainAdvancing([&] { level.setValue(40); });
  // Gives the request for 40 time to reach the mixer; otherwise it could be counted among the
  // requests collected further down.
  runFor(200 * kMs);
  ASSERT_EQ(value.getValue(), 40);
  // Both spies are created after the write of 40, so their expected count is zero.
  QSignalSpy changes(&value, &MyValue::notifyChange);
  QSignalSpy accessorChanges(&level, &ParameterAccessor::valueChanged);
  QString minimum;
  QString maximum;
  const auto requests = requestsDuring(mixer, [&] {
    minimum = level.minimum(ParameterAccessor::STRING).toString();
    maximum = level.maximuim(ParameterAccessor::STRING).toString();
    level.initial(ParameterAccessor::STRING);
    level.realMinimum();
    level.realMaximuim();
  });
  EXPECT_EQ(value.getValue(), 40);
  EXPECT_EQ(changes.count(), 0);
  EXPECT_EQ(accessorChanges.count(), 0);
  EXPECT_EQ(countOf(requests, HostRequestKind::SetParameter), 0u);
  EXPECT_FALSE(minimum.isEmpty());
  // Different texts show that each one was made for its own limit and not for the current 40.
  EXPECT_NE(minimum, maximum);
  EXPECT_EQ(mixer.mixer->parameter(ParameterID::PARAM_MIC_GATE_LEVEL, 0), 40);
}

// One row: the value is put to current directly, argument then goes through the accessor, and
// written says whether the value must announce exactly one write.
struct LimitCase {
  const char* name;
  int current;
  QVariant argument;
  bool written;
  int stored;  // the value afterwards
};

// From 50, an argument of 150 is clamped and 100 is stored; from 100 the same 150 is dropped
// without a write. Reaching the limit again counts as well: false is 0, and at 0 it writes
// nothing. True is 1, which is inside the range, so it is written even from 100. Arguments that
// give no usable int, such as NaN, the infinities, 1e12 or a point, leave the 10 in place.
TEST_F(AccessorOverMixer, SetValueSkipsOnlyAWritePastALimitItAlreadyStandsAt) {
  // Gate level: 0 to 100.
  const LimitCase cases[] = {
      {"below the minimum at the minimum", 0, -5, false, 0},
      {"into the range from the minimum", 0, 3, true, 3},
      {"past the maximum at the maximum", 100, 150, false, 100},
      {"past the maximum from inside", 50, 150, true, 100},
      {"a real number", 10, 2.6, true, QVariant(2.6).toInt()},
      {"true", 0, true, true, 1},
      {"true at the maximum", 100, true, true, 1},
      {"false at the minimum", 0, false, false, 0},
      {"not a number", 10, std::numeric_limits<double>::quiet_NaN(), false, 10},
      {"infinity", 10, std::numeric_limits<double>::infinity(), false, 10},
      {"minus infinity", 10, -std::numeric_limits<double>::infinity(), false, 10},
      {"beyond an int", 10, 1e12, false, 10},
      {"neither number nor text", 10, QVariant(QPointF(1, 2)), false, 10},
  };
  ParameterAccessor& level = bound(ParameterID::PARAM_MIC_GATE_LEVEL);
  MyValue& value = valueOf(ParameterID::PARAM_MIC_GATE_LEVEL);
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The starting value bypasses the accessor and is set before the spies exist, so neither count
    // includes it.
    onMainAdvancing([&] { value.setValue2(c.current, false); });
    QSignalSpy writes(&value, &MyValue::notifyChange1);
    QSignalSpy changed(&level, &ParameterAccessor::valueChanged);
    onMainAdvancing([&] { level.setValue(c.argument); });
    // notifyChange1 stands for a write here, which tells a skipped write apart from one that
    // stores a clamped number.
    EXPECT_EQ(writes.count(), c.written ? 1 : 0);
    // Once for the value's own change, once at the end in every case.
    EXPECT_EQ(changed.count(), c.written ? 2 : 1);
    EXPECT_EQ(value.getValue(), c.stored);
  }
}

TEST_F(AccessorOverMixer, ATextGoesToTheStringHandler) {
  ParameterAccessor& level = bound(ParameterID::PARAM_MIC_GATE_LEVEL);
  MyValue& value = valueOf(ParameterID::PARAM_MIC_GATE_LEVEL);
  onMainAdvancing([&] { value.setValue2(20, false); });
  // The text is taken at 20 and the value then moved to 60, so coming back near 20 can only be the
  // work of the text.
  const QString text = level.value(ParameterAccessor::STRING).toString();
  onMainAdvancing([&] { value.setValue2(60, false); });
  QSignalSpy changed(&level, &ParameterAccessor::valueChanged);
  const auto requests = requestsDuring(mixer, [&] { level.setValue(text); });
  // The handler reads the text back to a value that shows it.
  EXPECT_EQ(level.value(ParameterAccessor::STRING).toString(), text);
  // Accepts 19 to 21. The text must match exactly, while the raw step behind it may be a
  // neighbour.
  EXPECT_LT(std::abs(value.getValue() - 20), 2);
  // Lower bounds only: how many writes the string handler needs to get there is left open.
  EXPECT_GE(changed.count(), 2);
  EXPECT_GE(countOf(requests, HostRequestKind::SetParameter), 1u);
  EXPECT_EQ(mixer.mixer->parameter(ParameterID::PARAM_MIC_GATE_LEVEL, 0), value.getValue());
  // A text the handler refuses changes nothing.
  const int stored = value.getValue();
  onMainAdvancing([&] { level.setValue(QStringLiteral("text")); });
  EXPECT_EQ(value.getValue(), stored);
}

TEST_F(AccessorOverMixer, AWriteReachesTheMixer) {
  ParameterAccessor& level = bound(ParameterID::PARAM_MIC_GATE_LEVEL);
  onMainAdvancing([&] { level.setValue(77); });
  // The mixer receives the value some time after setValue returns, so its side is polled instead
  // of being read once.
  ASSERT_TRUE(
      runUntil([&] { return mixer.mixer->parameter(ParameterID::PARAM_MIC_GATE_LEVEL, 0) == 77; }));
}

TEST_F(AccessorOverMixer, TheRealValueIsTheDisplayTextsNumber) {
  ParameterAccessor& level = bound(ParameterID::PARAM_MIC_LEVEL);
  MyValue& value = valueOf(ParameterID::PARAM_MIC_LEVEL);
  // The samples run up to 127, the maximum of this level.
  for (const int raw : {1, 64, 103, 127}) {
    onMainAdvancing([&] { value.setValue2(raw, false); });
    EXPECT_EQ(level.realValue().toDouble(),
              ParameterAccessor::textToNumber(level.value(ParameterAccessor::STRING).toString()))
        << raw;
  }
  onMainAdvancing([&] { value.setValue2(100, false); });
  // Takes the number shown at 100, moves the value away to 10, and expects setRealValue to find
  // its way back to exactly 100 from that number alone.
  const double real = level.realValue().toDouble();
  onMainAdvancing([&] { value.setValue2(10, false); });
  onMainAdvancing([&] { level.setRealValue(real); });
  EXPECT_EQ(value.getValue(), 100);
  // Not a number: nothing.
  onMainAdvancing([&] { level.setRealValue(QStringLiteral("loud")); });
  EXPECT_EQ(value.getValue(), 100);
}

struct NumberCase {
  const char* text;
  double number;
};

// A leading minus is kept, commas are dropped and the number ends at the first other character. So
// "1,000Hz" gives 1000, "12,5" gives 125 and "1.2k" gives 1.2 without scaling. A text that starts
// with a plus, a blank or a letter gives 0, and so does one with two points, such as "1.2.3".
TEST(ParameterAccessorText, TextToNumberKeepsTheLeadingDigits) {
  const NumberCase cases[] = {
      {"-12.5dB", -12.5}, {"1,000Hz", 1000}, {"+3.0", 0},    {" 5", 0},     {"1.2k", 1.2},
      {"-inf", 0},        {"-INF", 0},       {"", 0},        {"0.00", 0},   {"1.2.3", 0},
      {"20000Hz", 20000}, {"4:2:2", 4},      {"-0.5", -0.5}, {"12,5", 125},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(ParameterAccessor::textToNumber(QString::fromUtf8(c.text)), c.number) << c.text;
  }
}

TEST_F(AccessorOverMixer, TheZeroPointIsTheLevelsBareZeroText) {
  // The streaming game level of the QK20 shows the fader's texts without a
  // unit: -INF at 0, a bare 0.00 at one step.
  ParameterAccessor& level = bound(ParameterID::PARAM_STREAMING_GAME_LEVEL);
  MyValue& value = valueOf(ParameterID::PARAM_STREAMING_GAME_LEVEL);
  int zero = -1;
  // Looks for the zero step by moving the value itself, independently of zeroDBValue. The loop
  // stops at the first match, does not try the maximum, and leaves -1 if nothing matched.
  for (int raw = value.getMinValue(); raw < value.getMaxValue() && zero < 0; ++raw) {
    onMainAdvancing([&] { value.setValue2(raw, false); });
    if (level.value(ParameterAccessor::STRING).toString() == QStringLiteral("0.00")) zero = raw;
  }
  ASSERT_GE(zero, 0);
  // The model's default is the zero step; another one shows which is answered.
  onMainAdvancing([&] {
    // With the default ten steps above the zero step the two answers differ: false must give the
    // step found by its text, true the default.
    value.setDefault(zero + 10);
    value.setValue2(5, false);
  });
  // The value rests at 5, away from both answers, so a search that moved it would be seen by this
  // spy or by the check for 5.
  QSignalSpy changes(&value, &MyValue::notifyChange);
  EXPECT_EQ(level.zeroDBValue(false), QVariant(zero));
  EXPECT_EQ(level.zeroDBValue(true), QVariant(zero + 10));
  EXPECT_EQ(value.getValue(), 5);
  EXPECT_EQ(changes.count(), 0);
  // Texts with a unit never match.
  EXPECT_EQ(bound(ParameterID::PARAM_MIC_LEVEL).zeroDBValue(), QVariant(-1));
}

// An id is announced when it is set and once more when a later channel completes the binding,
// which makes two signals. A channel set before any id announces nothing, so that order ends with
// one signal.
TEST_F(AccessorOverMixer, EitherBindingOrderBindsAndTheSameIdTwiceIsQuiet) {
  ParameterAccessor idFirst;
  QSignalSpy idFirstBound(&idFirst, &ParameterAccessor::notifyParamIDChanged);
  onMainAdvancing([&] { idFirst.setParamID(ParameterID::PARAM_MIC_GATE_LEVEL); });
  EXPECT_FALSE(idFirst.isActive());
  EXPECT_EQ(idFirstBound.count(), 1) << "the id change itself is announced";
  onMainAdvancing([&] { idFirst.setChannelNo(0); });
  EXPECT_TRUE(idFirst.isActive());
  EXPECT_EQ(idFirstBound.count(), 2);

  ParameterAccessor channelFirst;
  QSignalSpy channelFirstBound(&channelFirst, &ParameterAccessor::notifyParamIDChanged);
  onMainAdvancing([&] { channelFirst.setChannelNo(0); });
  EXPECT_FALSE(channelFirst.isActive());
  onMainAdvancing([&] { channelFirst.setParamID(ParameterID::PARAM_MIC_LEVEL); });
  EXPECT_TRUE(channelFirst.isActive());
  EXPECT_EQ(channelFirstBound.count(), 1);
  onMainAdvancing([&] { channelFirst.setParamID(ParameterID::PARAM_MIC_LEVEL); });
  EXPECT_EQ(channelFirstBound.count(), 1);
  // Another id rebinds to its value.
  onMainAdvancing([&] { channelFirst.setParamID(ParameterID::PARAM_MIC_GATE_LEVEL); });
  EXPECT_EQ(channelFirstBound.count(), 2);
  // The maximum of 100 belongs to the gate level; the level bound before it goes up to 127, so the
  // accessor really changed its value.
  EXPECT_EQ(channelFirst.maximuim(), QVariant(100));
  // An id the device does not have leaves it unbound.
  onMainAdvancing([&] { channelFirst.setChannelNo(40); });
  EXPECT_FALSE(channelFirst.isActive());
  // Losing the binding through the channel is silent: the count stays where the last id change
  // left it.
  EXPECT_EQ(channelFirstBound.count(), 2);
}

TEST_F(AccessorOverMixer, QmlSeesTheBindingInEitherOrder) {
  // Both registrations must come before the component is created, because its import and type
  // names are resolved against them. ParameterID is there for its enum numbers only and cannot be
  // created from QML.
  qmlRegisterType<ParameterAccessor>("vxframework", 1, 0, "VXParameterAccessor");
  qmlRegisterUncreatableType<ParameterID>("vxframework", 1, 0, "VXParamID", "ids only");
  QQmlEngine engine;
  QQmlComponent component(&engine);
  // QML names a change handler after the property, hence onParamIDChanged, although the C++ signal
  // is called notifyParamIDChanged. Each handler reads the accessor inside the signal, so the
  // binding must already be complete when the signal is sent.
  component.setData(R"(
      import QtQml
      import vxframework 1.0
      QtObject {
        property int idFirstSeen: 0
        property int channelFirstSeen: 0
        property var idFirst: VXParameterAccessor {
          onParamIDChanged: idFirstSeen = value()
        }
        property var channelFirst: VXParameterAccessor {
          onParamIDChanged: channelFirstSeen = maximuim()
        }
        // As a page sets them once it knows its channel.
        Component.onCompleted: {
          idFirst.paramID = VXParamID.PARAM_MIC_GATE_LEVEL
          idFirst.channelNo = 0
          channelFirst.channelNo = 0
          channelFirst.paramID = VXParamID.PARAM_MIC_LEVEL
        }
        property int dirtyFlag: VXParamID.PARAM_DIRTY_FLAG_MIC
        property int led: VXParamID.PARAM_LED_BRIGHTNESS
        property int stringForm: VXParameterAccessor.STRING
      })",
                    QUrl());
  // Declared after the engine and component, so it is destroyed before them even if an assertion
  // leaves the test early.
  std::unique_ptr<QObject> root;
  onMainAdvancing([&] { root.reset(component.create()); });
  ASSERT_NE(root, nullptr) << component.errorString().toStdString();
  // This handler runs twice. At the id there is no binding yet and it sees 0; the run caused by
  // the channel stores the device's value.
  EXPECT_EQ(root->property("idFirstSeen").toInt(),
            valueOf(ParameterID::PARAM_MIC_GATE_LEVEL).getValue());
  EXPECT_EQ(root->property("channelFirstSeen").toInt(), 127);
  // These are the numbers QML code gets for the enum names; a shift in the enumeration would show
  // here.
  EXPECT_EQ(root->property("dirtyFlag").toInt(), 264);
  EXPECT_EQ(root->property("led").toInt(), 260);
  EXPECT_EQ(root->property("stringForm").toInt(), 2);
  onMainAdvancing([&] { root.reset(); });
}

TEST_F(AccessorOverMixer, UnbindingClearsTheValueSilently) {
  ParameterAccessor& level = bound(ParameterID::PARAM_MIC_GATE_LEVEL);
  QSignalSpy changed(&level, &ParameterAccessor::valueChanged);
  QSignalSpy rebound(&level, &ParameterAccessor::notifyParamIDChanged);
  unplug(bulktest::kLocation);
  ASSERT_TRUE(runUntil([&] { return !bridge->instanceValid(); }));
  EXPECT_FALSE(level.isActive());
  EXPECT_EQ(level.value(), QVariant(0));
  EXPECT_EQ(level.value(ParameterAccessor::STRING), QVariant(QString()));
  // The value now reads 0, yet neither signal was sent. Whoever displays it has to learn of the
  // unplugging from the bridge.
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(rebound.count(), 0);
  // A write now does nothing at all.
  onMainAdvancing([&] { level.setValue(5); });
  // While bound, even a skipped write ends with valueChanged; without a binding that closing
  // signal is left out too.
  EXPECT_EQ(changed.count(), 0);
  // Another id with no device is announced, once.
  onMainAdvancing([&] { level.setParamID(ParameterID::PARAM_MIC_LEVEL); });
  EXPECT_EQ(rebound.count(), 1);
  EXPECT_FALSE(level.isActive());
  EXPECT_EQ(level.paramID(), ParameterID::PARAM_MIC_LEVEL);
}

TEST_F(AccessorOverMixer, AChangeFromTheMixerReachesTheAccessor) {
  ParameterAccessor& level = bound(ParameterID::PARAM_MIC_GATE_LEVEL);
  QSignalSpy changed(&level, &ParameterAccessor::valueChanged);
  // The change starts on the mixer's side, and the wait reads through the accessor, so the whole
  // way back is covered.
  ASSERT_TRUE(mixer.mixer->turnKnob(ParameterID::PARAM_MIC_GATE_LEVEL, 0, 33));
  ASSERT_TRUE(runUntil([&] { return level.value().toInt() == 33; }));
  EXPECT_GE(changed.count(), 1);
}

TEST_F(AccessorOverMixer, AnAccessorOutlivingTheBridgeLetsGoOfItsValue) {
  // Owned by the test and not made with bound(), since it has to outlive the bridge that
  // stopBridge takes down.
  auto accessor = std::make_unique<ParameterAccessor>();
  onMainAdvancing([&] {
    accessor->setChannelNo(0);
    accessor->setParamID(ParameterID::PARAM_MIC_GATE_LEVEL);
  });
  ASSERT_TRUE(accessor->isActive());
  stopBridge();
  // The value belonged to the bridge's device, so the accessor must have dropped it by now; the
  // read below has to answer 0 without touching it.
  EXPECT_FALSE(accessor->isActive());
  EXPECT_EQ(accessor->value(), QVariant(0));
  onMainAdvancing([&] { accessor.reset(); });
}

}  // namespace
}  // namespace apptest
