// The EQ value tables.

#include <EqRealData.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Pins the value tables behind getF, getQ and getG at chosen indexes, then checks that the
// frequencies keep rising and that an index outside a table gives an invalid QVariant.
TEST(EqRealData, TablesRunFromTheirFirstToTheirLastValue) {
  EqRealData tables;
  EXPECT_EQ(tables.getF(0), QVariant(16.0));
  EXPECT_EQ(tables.getF(5), QVariant(21.2));
  EXPECT_EQ(tables.getF(32), QVariant(100.0));
  EXPECT_EQ(tables.getF(53), QVariant(335.0));
  EXPECT_EQ(tables.getF(123), QVariant(19000.0));
  EXPECT_EQ(tables.getF(124), QVariant(20000.0));
  EXPECT_EQ(tables.getQ(0), QVariant(0.5));
  EXPECT_EQ(tables.getQ(1), QVariant(0.53));
  EXPECT_EQ(tables.getQ(12), QVariant(1.0));
  EXPECT_EQ(tables.getQ(59), QVariant(15.1));
  EXPECT_EQ(tables.getQ(60), QVariant(16.0));
  EXPECT_EQ(tables.getG(0), QVariant(-18.0));
  EXPECT_EQ(tables.getG(180), QVariant(0.0));
  // The gains checked here fit steps of 0.1 from -18.0: index 185 is -18.0 + 18.5 = 0.5.
  EXPECT_EQ(tables.getG(185), QVariant(0.5));
  EXPECT_EQ(tables.getG(360), QVariant(18.0));
}

TEST(EqRealData, FrequenciesRiseThroughTheWholeTable) {
  EqRealData tables;
  for (int i = 1; i < EqRealData::kFCount; ++i) {
    // Strictly less, so two equal neighbours fail as well; the printed index is the upper one of
    // the pair.
    EXPECT_LT(tables.getF(i - 1).toDouble(), tables.getF(i).toDouble()) << i;
  }
}

TEST(EqRealData, AnIndexOutsideATableAnswersNothing) {
  EqRealData tables;
  for (int index : {-1, 125, 1 << 30}) EXPECT_FALSE(tables.getF(index).isValid()) << index;
  for (int index : {-1, 61}) EXPECT_FALSE(tables.getQ(index).isValid()) << index;
  for (int index : {-1, 361}) EXPECT_FALSE(tables.getG(index).isValid()) << index;
}

}  // namespace
