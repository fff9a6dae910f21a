/*
 * Checks how the value container stores, finds and releases the values handed to it. A test adds
 * values under a tag and a name, then reads them back by index or tag and compares pointers.
 * Ownership is the other subject: MyValue objects die in removeAll or in the container's
 * destructor, while another IValue implementation is only forgotten and stays with the test.
 */
#include <MyValue.h>
#include <MyValueContainer.h>
#include <gtest/gtest.h>

#include <QPointer>
#include <vector>

#include "SignalRecorder.h"

namespace {

// A value that is no MyValue: the container drops it without deleting it.
class PlainValue : public Velmor::IValue {
 public:
  SINT32 getTag() override { return tag; }
  void setTag(SINT32 t) override { tag = t; }
  int getValue() override { return 0; }
  void setValue(int) override {}
  int getMinValue() override { return 0; }
  void setMinValue(int) override {}
  int getMaxValue() override { return 0; }
  void setMaxValue(int) override {}
  float getNormalized() override { return 0; }
  void setNormalized(float) override {}
  void setValue2(int, bool) override {}
  void setDefault(int) override {}
  int getDefault() override { return 0; }
  void setString(const char*, bool) override {}
  const char* getString() override { return ""; }
  void toString(char*, int) override {}
  void fromString(const char*, bool) override {}
  void setError() override {}
  SINT32 tag = 0;
};

// Two values, owned by the container once added.
class MyValueContainerPair : public testing::Test {
 protected:
  MyValueContainer container;
  // Neither value has a parent and the fixture has no teardown, so a test that fails to add one of
  // them leaves it undeleted.
  MyValue* first = new MyValue(nullptr);
  MyValue* second = new MyValue(nullptr);
};

TEST_F(MyValueContainerPair, AddsInOrderAndGivesTheTag) {
  // A null value is skipped without taking a slot: the count is 2 afterwards and first sits at
  // index 0.
  container.addValue(nullptr, 5, "none");
  container.addValue(first, 0x10000000, "first");
  container.addValue(second, 0x10000001, "second");
  EXPECT_EQ(container.countValues(), 2);
  EXPECT_EQ(first->getTag(), 0x10000000);
  EXPECT_EQ(container.getValueByIndex(0), first);
  EXPECT_EQ(container.getValueByIndex(1), second);
  EXPECT_EQ(container.getValueByIndex(-1), nullptr);
  EXPECT_EQ(container.getValueByIndex(2), nullptr);
  EXPECT_EQ(container.getValueByTag(0x10000001), second);
  EXPECT_EQ(container.getValueByTag(0x10000002), nullptr);
}

TEST_F(MyValueContainerPair, TheEarlierOfEqualTagsIsFound) {
  container.addValue(first, 7, "a");
  container.addValue(second, 7, "b");
  EXPECT_EQ(container.getValueByTag(7), first);
}

TEST(MyValueContainer, RemoveAllDisconnectsAndDeletesItsMyValues) {
  MyValueContainer container;
  auto* value = new MyValue(nullptr);
  SignalRecorder recorder;
  ASSERT_TRUE(recorder.listen(value));
  bool destroyedSeen = false;
  // The connection handle is not kept, so only the removal itself can cut this connection.
  QObject::connect(value, &QObject::destroyed, [&] { destroyedSeen = true; });
  // A QPointer turns null when its object is deleted, which lets the test check the deletion
  // without touching freed memory.
  QPointer<MyValue> watch(value);
  PlainValue plain;
  container.addValue(value, 1, "mine");
  container.addValue(&plain, 2, "not mine");
  container.removeAll();
  EXPECT_TRUE(watch.isNull());
  // Disconnected before deletion: not even its destroyed() reached anyone.
  EXPECT_FALSE(destroyedSeen);
  EXPECT_EQ(container.countValues(), 0);
  EXPECT_EQ(plain.getTag(), 2);
}

TEST(MyValueContainer, TheDestructorDeletesTheValues) {
  QPointer<MyValue> watch;
  {
    MyValueContainer container;
    auto* value = new MyValue(nullptr);
    watch = value;
    container.addValue(value, 1, "v");
  }
  EXPECT_TRUE(watch.isNull());
}

TEST(MyValueContainer, CountsAndReachesEveryEntryPastTheSixteenBitRange) {
  // More values than a 16-bit count holds: a model with many channels.
  std::vector<PlainValue> plain(40000);
  MyValueContainer container;
  // A signed 16-bit count ends at 32767, and 40000 would wrap to -25536. The vector owns these
  // values, so the container must not delete them.
  for (size_t i = 0; i < plain.size(); ++i) container.addValue(&plain[i], int(i), "");
  EXPECT_EQ(container.countValues(), 40000);
  EXPECT_EQ(container.getValueByIndex(39999), &plain.back());
  EXPECT_EQ(container.getValueByIndex(40000), nullptr);
  container.removeAll();
  EXPECT_EQ(container.countValues(), 0);
}

}  // namespace
