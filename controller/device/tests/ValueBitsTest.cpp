/*
 * Checks the bit helpers against a real MyValue, with recorded signals where notification matters.
 * The helpers read through getValue and write through setValue2, so the tests also rely on
 * MyValue's storage and signal order. Each helper is tried with a null value too, which must fail
 * or count zero.
 */
#include <MyValue.h>
#include <ValueBits.h>
#include <gtest/gtest.h>

#include "SignalRecorder.h"

namespace {

TEST(ValueBits, AddAndRemoveGoThroughSetValue2) {
  MyValue value(nullptr);
  SignalRecorder recorder;
  ASSERT_TRUE(recorder.listen(&value));
  value.setValue(0x5);
  EXPECT_TRUE(addRemoveBitState(&value, true, 0x2, true));
  EXPECT_EQ(value.getValue(), 0x7);
  EXPECT_TRUE(addRemoveBitState(&value, false, 0x5, false));
  EXPECT_EQ(value.getValue(), 0x2);
  // Just the first helper call signals: setValue is silent and the later call passes notify false.
  // The events carry the default tag 0 and then the new number 7.
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"change1 0", "change 7"}));
  EXPECT_FALSE(addRemoveBitState(nullptr, true, 1, true));
}

TEST(ValueBits, TestAndCount) {
  MyValue value(nullptr);
  // Bits 31, 4 and 0 are set, so the count of three includes the sign bit.
  value.setValue(int(0x80000011));
  EXPECT_TRUE(testBitState(&value, 0x10));
  EXPECT_FALSE(testBitState(&value, 0x2));
  EXPECT_FALSE(testBitState(nullptr, 0x10));
  EXPECT_EQ(countBitState(&value), 3);
  EXPECT_EQ(countBitState(nullptr), 0);
}

struct BlankCase {
  int value;
  bool found;
  unsigned short bit;
};

class GetBrankBit : public testing::TestWithParam<BlankCase> {};

TEST_P(GetBrankBit, IsTheLowestClearBitOfSixteen) {
  MyValue value(nullptr);
  value.setValue(GetParam().value);
  // A failed search must leave this filler untouched, as the last two table rows expect.
  unsigned short bit = 0xAAAA;
  EXPECT_EQ(getBrankBit(&value, bit), GetParam().found);
  EXPECT_EQ(bit, GetParam().bit);
}

INSTANTIATE_TEST_SUITE_P(Table, GetBrankBit,
                         testing::Values(BlankCase{0x7, true, 0x8}, BlankCase{0x0, true, 0x1},
                                         BlankCase{0x7FFF, true, 0x8000},
                                         BlankCase{0xFFFF, false, 0xAAAA},
                                         BlankCase{-1, false, 0xAAAA}));

TEST(ValueBits, GetBrankBitOfNoValueFails) {
  unsigned short bit = 0;
  EXPECT_FALSE(getBrankBit(nullptr, bit));
}

}  // namespace
