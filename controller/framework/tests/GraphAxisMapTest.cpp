/*
 * Tests the conversion between axis values and canvas positions, and the slicing of an axis into
 * grid values. A map needs an accepted type, range and canvas length, and the setters report
 * whether they took a value. A rejected value marks the map invalid: slices then come back empty,
 * while the old coefficients go on mapping until a valid value arrives. Tables of cases cover
 * linear, logarithmic and inverted axes, slice limits and extreme ranges.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "GraphAxisMap.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The setters check their own arguments, so a logarithmic axis starting at 0 passes here although
// the finished map is invalid.
GraphAxisMap makeMap(GraphAxisMap::MapType type, double min, double max, double len,
                     bool inverted = false) {
  GraphAxisMap map;
  EXPECT_TRUE(map.updateMapType(type, inverted));
  EXPECT_TRUE(map.updateAxisRange(min, max));
  EXPECT_TRUE(map.updateCanvasLen(len));
  return map;
}

TEST(GraphAxisMap, FreshMapMapsEverythingToZeroAndSlicesNothing) {
  const GraphAxisMap map;
  EXPECT_TRUE(map.hasInvalidMapSetting());
  for (double v : {-5.0, 0.0, 25.0, 1e6}) {
    EXPECT_EQ(map.map(v), 0);
    EXPECT_EQ(map.remap(v), 0);
  }
  EXPECT_TRUE(map.sliceAxisRange(10).empty());
  EXPECT_TRUE(map.sliceAxisRangeInCanvas(1).empty());
  EXPECT_TRUE(map.logSliceAxisRange({1, 2, 5}).empty());
}

struct MapCase {
  GraphAxisMap::MapType type;
  double min, max, len;
  bool inverted;
  double value, position, tolerance;
};

TEST(GraphAxisMap, MapsValuesToPositionsAndBack) {
  const GraphAxisMap::MapType lin = GraphAxisMap::Linear, log = GraphAxisMap::Logarithmic;
  // On the linear axis 0 to 100 over 200 pixels, 25 lands on 25 / 100 * 200 = 50, or on 200 - 50 =
  // 150 when inverted. On the logarithmic axis 20 to 20000, 2000 is two of three decades up, so it
  // lands on two thirds of 699.
  const MapCase cases[] = {
      {lin, 0, 100, 200, false, 25, 50, 1e-12},
      {lin, 0, 100, 200, true, 25, 150, 1e-12},
      {lin, -20, 20, 96, true, 10, 24, 1e-12},
      {lin, -20, 20, 96, true, -20, 96, 1e-12},
      {lin, -60, 0, 300, false, -30, 150, 1e-12},
      {log, 20, 20000, 699, false, 20, 0, 1e-9},
      {log, 20, 20000, 699, false, 20000, 699, 1e-9},
      {log, 20, 20000, 699, false, 632.45553203367586, 349.5, 1e-9},
      {log, 20, 20000, 699, false, 2000, 699.0 * 2 / 3, 1e-9},
      {log, 20, 20000, 699, true, 2000, 699.0 / 3, 1e-9},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.min << ".." << c.max << " value "
                                    << c.value << (c.inverted ? " inverted" : ""));
    const GraphAxisMap map = makeMap(c.type, c.min, c.max, c.len, c.inverted);
    EXPECT_NEAR(map.map(c.value), c.position, c.tolerance);
    // On a logarithmic axis a small position error becomes a value error that grows with the
    // value, so the tolerance is scaled: 1e-9 becomes 2e-5 at 20000.
    EXPECT_NEAR(map.remap(c.position), c.value, c.tolerance * std::max(1.0, std::fabs(c.value)));
  }
}

TEST(GraphAxisMap, LogarithmicMapOfNegativeValueIsTheAxisStart) {
  const GraphAxisMap map = makeMap(GraphAxisMap::Logarithmic, 20, 20000, 699);
  EXPECT_EQ(map.map(-1), 0);
  // Zero gives the limit of the logarithm, not the axis start that negative values get, so a
  // caller has to expect an infinite position.
  EXPECT_EQ(map.map(0), -kInf);
  EXPECT_TRUE(std::isnan(map.map(kNaN))) << "not a number has no position";
}

TEST(GraphAxisMap, RejectedRangeKeepsOldRangeAndInvalidatesUntilAValidOneArrives) {
  GraphAxisMap map = makeMap(GraphAxisMap::Linear, 0, 100, 200);
  EXPECT_FALSE(map.updateAxisRange(5, 1));
  EXPECT_TRUE(map.hasInvalidMapSetting());
  // The position 25 / 100 * 200 = 50 still follows the old range; the range 0 to 50 accepted below
  // moves it to 100.
  EXPECT_DOUBLE_EQ(map.map(25), 50) << "coefficients of the old range stay";
  EXPECT_TRUE(map.sliceAxisRange(10).empty());
  EXPECT_TRUE(map.updateAxisRange(0, 50));
  EXPECT_FALSE(map.hasInvalidMapSetting());
  EXPECT_DOUBLE_EQ(map.map(25), 100);
  EXPECT_TRUE(map.updateAxisRange(3, 3)) << "an empty range is accepted";
}

// Giving the stored (accepted) value again after a rejection must make the axis usable again.
TEST(GraphAxisMap, SameValueAgainAfterARejectionRestoresValidity) {
  // A setter that returned early because its value is unchanged would leave the map invalid for
  // good. Range, length and type are each rejected and then restored.
  GraphAxisMap map = makeMap(GraphAxisMap::Linear, 0, 100, 200);
  EXPECT_FALSE(map.updateAxisRange(200, 100));
  EXPECT_TRUE(map.updateAxisRange(0, 100));
  EXPECT_FALSE(map.hasInvalidMapSetting());

  EXPECT_FALSE(map.updateCanvasLen(-1));
  EXPECT_TRUE(map.hasInvalidMapSetting());
  EXPECT_TRUE(map.updateCanvasLen(200));
  EXPECT_FALSE(map.hasInvalidMapSetting());

  EXPECT_FALSE(map.updateMapType(GraphAxisMap::NotSet, false));
  EXPECT_TRUE(map.hasInvalidMapSetting());
  EXPECT_TRUE(map.updateMapType(GraphAxisMap::Linear, false));
  EXPECT_FALSE(map.hasInvalidMapSetting());
  EXPECT_DOUBLE_EQ(map.map(25), 50);
}

TEST(GraphAxisMap, NonFiniteRangeOrLengthIsRejected) {
  // Infinity can pass a plain order check, as 0 is less than infinity, so finiteness has to be
  // tested separately.
  for (double bad : {kNaN, kInf, -kInf}) {
    SCOPED_TRACE(bad);
    GraphAxisMap map = makeMap(GraphAxisMap::Linear, 0, 100, 200);
    EXPECT_FALSE(map.updateAxisRange(0, bad));
    EXPECT_FALSE(map.updateAxisRange(bad, 100 + 1));
    EXPECT_TRUE(map.sliceAxisRange(10).empty());
    EXPECT_TRUE(map.sliceAxisRangeInCanvas(1).empty());
    // Restoring the range first leaves the bad length as the sole reason for the empty slices
    // below.
    EXPECT_TRUE(map.updateAxisRange(0, 100));
    EXPECT_FALSE(map.updateCanvasLen(bad));
    EXPECT_TRUE(map.sliceAxisRangeInCanvas(1).empty());
    EXPECT_TRUE(map.logSliceAxisRange({1}).empty());
  }
}

TEST(GraphAxisMap, LogarithmicAxisWithoutPositiveEndsIsInvalid) {
  for (double min : {0.0, -10.0}) {
    const GraphAxisMap map = makeMap(GraphAxisMap::Logarithmic, min, 20000, 699);
    EXPECT_TRUE(map.hasInvalidMapSetting());
    EXPECT_TRUE(map.sliceAxisRange(1000).empty());
    EXPECT_TRUE(map.sliceAxisRangeInCanvas(1).empty());
    EXPECT_TRUE(map.logSliceAxisRange({1, 2, 5}).empty());
  }
}

struct SliceCase {
  GraphAxisMap::MapType type;
  double min, max, interval;
  std::vector<double> values;
};

TEST(GraphAxisMap, SlicesTheRangeIntoMultiplesOfTheInterval) {
  const GraphAxisMap::MapType lin = GraphAxisMap::Linear, log = GraphAxisMap::Logarithmic;
  // The values are multiples of the interval, not steps from the minimum: -25 to 25 by 10 starts
  // at -20, and 1 to 9 by 10 holds none. An empty range gives its value just when that is a
  // multiple.
  const SliceCase cases[] = {
      {lin, -20, 20, 10, {-20, -10, 0, 10, 20}},
      {lin, -25, 25, 10, {-20, -10, 0, 10, 20}},
      {lin, -60, 0, 12, {-60, -48, -36, -24, -12, 0}},
      {lin, 1, 9, 10, {}},
      {lin, 25, 25, 10, {}},
      {lin, 30, 30, 10, {30}},
      {lin, -20, 20, 0, {}},
      {lin, -20, 20, -10, {}},
      {lin, -20, 20, kNaN, {}},
      {lin, -20, 20, kInf, {}},
      {log, 20, 20000, 5000, {5000, 10000, 15000, 20000}},  // a linear grid on a log axis
  };
  for (const SliceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " by " << c.interval);
    const GraphAxisMap map = makeMap(c.type, c.min, c.max, 100);
    EXPECT_EQ(map.sliceAxisRange(c.interval), c.values);
  }
}

TEST(GraphAxisMap, HugeSliceCountsGiveNoLinesInsteadOfExhaustingMemory) {
  // An excessive count gives an empty list, not a shortened one. Here 2e300 / 1e-300 even
  // overflows to infinity. Both ends are included, so kMaxSliceCount - 1 intervals give exactly
  // kMaxSliceCount values, the most allowed.
  const GraphAxisMap map = makeMap(GraphAxisMap::Linear, -1e300, 1e300, 100);
  EXPECT_TRUE(map.sliceAxisRange(1).empty());
  EXPECT_TRUE(map.sliceAxisRange(1e-300).empty());
  const GraphAxisMap wide = makeMap(GraphAxisMap::Linear, 0, 1e9, 100);
  EXPECT_TRUE(wide.sliceAxisRange(1).empty());
  EXPECT_EQ(wide.sliceAxisRange(1e9 / (GraphAxisMap::kMaxSliceCount - 1)).size(),
            GraphAxisMap::kMaxSliceCount);

  const GraphAxisMap longCanvas = makeMap(GraphAxisMap::Linear, 0, 1, 1e12);
  EXPECT_TRUE(longCanvas.sliceAxisRangeInCanvas(1).empty());
  EXPECT_EQ(longCanvas.sliceAxisRangeInCanvas(1e12 / (GraphAxisMap::kMaxSliceCount - 1)).size(),
            GraphAxisMap::kMaxSliceCount);
}

struct CanvasSliceCase {
  double len, step;
  std::size_t count;
  double lastPosition;
};

TEST(GraphAxisMap, SlicesTheCanvasIntoWholePixelSteps) {
  // A fractional step is cut to whole pixels: 2.9 becomes 2, giving 0, 2, 4, 6, 8 and 10, while
  // 0.5 becomes 0 and gives nothing. A canvas of length 0 still has one position.
  const CanvasSliceCase cases[] = {
      {699, 1, 700, 699}, {699.5, 1, 700, 699}, {0, 1, 1, 0},     {10, 3, 4, 9},  {10, 2.9, 6, 10},
      {10, 0.5, 0, 0},    {10, kNaN, 0, 0},     {10, kInf, 0, 0}, {10, -1, 0, 0},
  };
  for (const CanvasSliceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "length " << c.len << " step " << c.step);
    // The range 0 .. 1000 makes every value a readable multiple of its position.
    const GraphAxisMap map = makeMap(GraphAxisMap::Linear, 0, 1000, c.len);
    const std::vector<double> values = map.sliceAxisRangeInCanvas(c.step);
    ASSERT_EQ(values.size(), c.count);
    if (c.count > 1) {
      EXPECT_NEAR(values.front(), 0, 1e-9);
      EXPECT_NEAR(map.map(values.back()), c.lastPosition, 1e-9);
    }
  }
}

TEST(GraphAxisMap, LogarithmicCanvasSliceGivesTheFrequencyOfEveryPixelColumn) {
  const GraphAxisMap map = makeMap(GraphAxisMap::Logarithmic, 20, 20000, 699);
  const std::vector<double> values = map.sliceAxisRangeInCanvas(1);
  ASSERT_EQ(values.size(), 700u);
  EXPECT_NEAR(values.front(), 20, 1e-9);
  // With a step of 1 the index is the pixel, and 233 is a third of 699: one decade above 20.
  EXPECT_NEAR(values[233], 200, 1e-9);
  EXPECT_NEAR(values.back(), 20000, 1e-6);
}

struct LogSliceCase {
  double min, max;
  std::vector<int> digits;
  std::vector<double> values;
};

TEST(GraphAxisMap, LogSlicesGiveTheListedLeadingDigitsOfEveryDecade) {
  // The digits may come in any order, but the result ascends. The minimum counts as rounded down
  // to its leading digit, so 25 still admits 20, while a minimum of 20 does not admit 10.
  const LogSliceCase cases[] = {
      {20, 20000, {1, 2, 5}, {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000}},
      {20, 20000, {5, 2, 1}, {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000}},
      {25, 300, {1, 2, 5}, {20, 50, 100, 200}},  // the first candidate lies below the minimum
      {20, 20000, {1}, {100, 1000, 10000}},
      {20, 20000, {}, {}},
      {1, 9, {1, 9}, {1, 9}},
      {100, 100, {1}, {100}},
  };
  for (const LogSliceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
    const GraphAxisMap map = makeMap(GraphAxisMap::Logarithmic, c.min, c.max, 699);
    const std::vector<double> values = map.logSliceAxisRange(c.digits);
    ASSERT_EQ(values.size(), c.values.size());
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], c.values[i], 1e-9);
  }
}

TEST(GraphAxisMap, LogSlicesOfExtremeRangesEnd) {
  // 5e-324 is the smallest positive double, and about 25 decades with three digits each stay below
  // the limit of 90. In the huge range 10^0 to 10^308 make 309 values; the next power overflows,
  // and the loop still has to end.
  const GraphAxisMap tiny = makeMap(GraphAxisMap::Logarithmic, 5e-324, 1e-300, 100);
  EXPECT_LE(tiny.logSliceAxisRange({1, 2, 5}).size(), 3u * 30);
  const GraphAxisMap huge = makeMap(GraphAxisMap::Logarithmic, 1, 1.7e308, 100);
  EXPECT_EQ(huge.logSliceAxisRange({1}).size(), 309u);
}

}  // namespace
