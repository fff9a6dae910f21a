/*
 * Pins down how a value object stores numbers and strings, computes its normalised place, signals
 * changes and converts texts. A SignalRecorder connected to the value logs each signal as one
 * line, and the tests compare the whole list, so number, order and arguments of the signals all
 * count. Plain setters stay silent, while the notifying calls emit a change1 line with the tag and
 * then a change line with the number. Texts pass through a representation object that may be
 * absent.
 */
#include <MyValue.h>
#include <gtest/gtest.h>

#include <QMetaMethod>
#include <climits>
#include <cstring>

#include "SignalRecorder.h"

namespace {

using Events = std::vector<std::string>;

class MyValueTest : public testing::Test {
 protected:
  void SetUp() override {
    // The expected events show this tag in decimal: 0x10030201 is 268435456 + 197121 = 268632577.
    value.setTag(0x10030201);
    ASSERT_TRUE(recorder.listen(&value));
  }
  MyValue value{nullptr};
  SignalRecorder recorder;
};

TEST_F(MyValueTest, AllFieldsStartAtZero) {
  // The fixture's own value already carries a tag from SetUp, so the zero state needs an untouched
  // one.
  MyValue fresh(nullptr);
  EXPECT_EQ(fresh.getTag(), 0);
  EXPECT_EQ(fresh.getValue(), 0);
  EXPECT_EQ(fresh.getMinValue(), 0);
  EXPECT_EQ(fresh.getMaxValue(), 0);
  EXPECT_EQ(fresh.getDefault(), 0);
  EXPECT_STREQ(fresh.getString(), "");
  EXPECT_EQ(fresh.getStringRepresentation(), nullptr);
}

TEST_F(MyValueTest, SignalsHaveTheirNormalisedSignaturesInOrder) {
  const QMetaObject* meta = value.metaObject();
  // indexOfSignal matches only the exact normalised text and gives -1 otherwise, so first is
  // asserted before the offsets from it mean anything.
  const int first = meta->indexOfSignal("notifyChange1(Velmor::IValue*,SINT32)");
  const int second = meta->indexOfSignal("notifyChange(SINT32)");
  const int third = meta->indexOfSignal("notifyError()");
  ASSERT_GE(first, 0);
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(third, first + 2);
  // An unregistered type name would give id 0.
  EXPECT_NE(QMetaType::fromName("Velmor::IValue*").id(), 0);
}

struct NormalizedCase {
  int minimum, maximum, value;
  float normalized;
};

class MyValueNormalized : public testing::TestWithParam<NormalizedCase> {};

// The result is (value - minimum) / (maximum - minimum): for -10, 0 and -8 that is 2 / 10 = 0.2.
// Equal limits give 0 instead of a division by zero, and the full int range needs a difference
// wider than int.
TEST_P(MyValueNormalized, IsTheValuesPlaceBetweenTheLimits) {
  const NormalizedCase& c = GetParam();
  MyValue value(nullptr);
  value.setMinValue(c.minimum);
  value.setMaxValue(c.maximum);
  value.setValue(c.value);
  EXPECT_FLOAT_EQ(value.getNormalized(), c.normalized);
}

INSTANTIATE_TEST_SUITE_P(Table, MyValueNormalized,
                         testing::Values(NormalizedCase{5, 5, 5, 0.0f},
                                         NormalizedCase{-10, 0, -8, 0.2f},
                                         NormalizedCase{0, 100, 200, 2.0f},  // not clamped
                                         NormalizedCase{0, 3, 1, 1.0f / 3.0f},
                                         NormalizedCase{INT_MIN, INT_MAX, INT_MAX, 1.0f}));

struct SetNormalizedCase {
  int minimum, maximum, before;
  float normalized;
  int after;
};

class MyValueSetNormalized : public testing::TestWithParam<SetNormalizedCase> {};

// The product of range and normalised number is truncated first and the minimum added after: for
// -10 to 0 and 0.25, 2.5 becomes 2 and the result is -8, not -7. A number outside 0 to 1, such as
// 1.5 or -0.5, leaves the value as it was, yet the signals still go out.
TEST_P(MyValueSetNormalized, TruncatesTowardZeroAndAlwaysSignals) {
  const SetNormalizedCase& c = GetParam();
  MyValue value(nullptr);
  SignalRecorder recorder;
  ASSERT_TRUE(recorder.listen(&value));
  value.setMinValue(c.minimum);
  value.setMaxValue(c.maximum);
  value.setValue(c.before);
  value.setNormalized(c.normalized);
  EXPECT_EQ(value.getValue(), c.after);
  // The tag was never set, hence "change1 0". A single pair also shows that the three setters
  // before setNormalized were silent.
  EXPECT_EQ(recorder.events, (Events{"change1 0", "change " + std::to_string(c.after)}));
}

INSTANTIATE_TEST_SUITE_P(Table, MyValueSetNormalized,
                         testing::Values(SetNormalizedCase{-10, 0, -1, 0.25f, -8},
                                         SetNormalizedCase{-10, 0, -1, 1.5f, -1},
                                         SetNormalizedCase{-10, 0, -1, -0.5f, -1},
                                         SetNormalizedCase{0, 3, 0, 0.5f, 1},
                                         // -2.5 truncated toward zero, not down
                                         SetNormalizedCase{0, -10, 0, 0.25f, -2},
                                         SetNormalizedCase{0, 3, 0, 1.0f, 3},
                                         SetNormalizedCase{INT_MIN, INT_MAX, 0, 1.0f, INT_MAX}));

TEST_F(MyValueTest, SetValue2StoresWithoutLimitCheckAndSignalsInOrder) {
  value.setMaxValue(100);
  value.setValue2(200, true);
  EXPECT_EQ(value.getValue(), 200);
  EXPECT_EQ(recorder.events, (Events{"change1 268632577", "change 200"}));
  // The signal carries the IValue base of the object, so the address is compared as that type.
  EXPECT_EQ(recorder.lastValue, static_cast<Velmor::IValue*>(&value));
}

TEST_F(MyValueTest, SetValue2WithoutNotifyIsSilent) {
  value.setValue2(3, false);
  value.setValue(4);
  value.setMinValue(1);
  value.setDefault(2);
  EXPECT_EQ(value.getValue(), 4);
  EXPECT_TRUE(recorder.events.empty());
}

TEST_F(MyValueTest, AChangeMadeByAReceiverIsStoredWithoutAFurtherSignal) {
  // The receiver runs inside the first signal of the outer call. Its nested setValue2 must store 7
  // but emit nothing, or a receiver that corrects a value would set off signals without end.
  recorder.onFirst = [](Velmor::IValue* v) { v->setValue2(7, true); };
  value.setValue2(5, true);
  EXPECT_EQ(value.getValue(), 7);
  // The outer emission keeps its own argument.
  EXPECT_EQ(recorder.events, (Events{"change1 268632577", "change 5"}));
  recorder.onFirst = nullptr;
  recorder.events.clear();
  // The suppression has to end with the outer call, so a later change signals again.
  value.setValue2(8, true);
  EXPECT_EQ(recorder.events, (Events{"change1 268632577", "change 8"}));
}

TEST_F(MyValueTest, SetNormalizedFromAReceiverStoresButDoesNotSignal) {
  value.setMaxValue(10);
  // The nested call computes 0.5 of the range 0 to 10, which is 5. The suppression covers
  // setNormalized as well as setValue2.
  recorder.onFirst = [](Velmor::IValue* v) { v->setNormalized(0.5f); };
  value.setValue2(1, true);
  EXPECT_EQ(value.getValue(), 5);
  EXPECT_EQ(recorder.events, (Events{"change1 268632577", "change 1"}));
}

TEST_F(MyValueTest, SetStringSignalsZero) {
  value.setString("1.0.0", true);
  EXPECT_STREQ(value.getString(), "1.0.0");
  EXPECT_EQ(recorder.events, (Events{"change1 268632577", "change 0"}));
  // A null string is stored as an empty one, and without notification the event count stays at 2.
  value.setString(nullptr, false);
  EXPECT_STREQ(value.getString(), "");
  EXPECT_EQ(recorder.events.size(), 2u);
}

TEST_F(MyValueTest, SetErrorSignalsOnlyTheError) {
  value.setError();
  EXPECT_EQ(recorder.events, (Events{"error"}));
}

// Sets the value from texts "=<n>" and writes "#<n>".
class FakeRepresentation : public Velmor::IValueStringRepresentation {
 public:
  bool toString(Velmor::IValue* v, char* buffer, int size) override {
    std::snprintf(buffer, size_t(size), "#%d", v->getValue());
    return true;
  }
  // A text without "=" is refused before the value is touched. An accepted one notifies here
  // already, through setValue2.
  bool fromString(Velmor::IValue* v, const char* text) override {
    if (text[0] != '=') return false;
    v->setValue2(std::atoi(text + 1), true);
    return true;
  }
};

TEST_F(MyValueTest, WithoutRepresentationTextsLeaveEverythingAlone) {
  char buffer[8] = "keep";
  value.toString(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "keep");
  value.fromString("=3", true);
  EXPECT_EQ(value.getValue(), 0);
  EXPECT_TRUE(recorder.events.empty());
}

TEST_F(MyValueTest, FromStringThroughARepresentationSignalsTwice) {
  FakeRepresentation representation;
  value.setStringRepresentation(&representation);
  EXPECT_EQ(value.getStringRepresentation(), &representation);
  // The first pair of signals comes from setValue2 inside the representation, the second from
  // fromString itself. The refused "x" below produces neither, even though notification is asked
  // for.
  value.fromString("=9", true);
  EXPECT_EQ(value.getValue(), 9);
  EXPECT_EQ(recorder.events,
            (Events{"change1 268632577", "change 9", "change1 268632577", "change 9"}));
  recorder.events.clear();
  value.fromString("x", true);
  EXPECT_TRUE(recorder.events.empty());
  char buffer[8] = {};
  value.toString(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "#9");
}

}  // namespace
