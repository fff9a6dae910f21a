/*
 * Checks two compressor curve calculators and the graph class that draws such a curve on a canvas.
 * CompCalc2 takes its settings as direct values, with a ratio that is the share of the excess
 * removed, while CompCalc takes table indices and derives threshold and slope from them. Most
 * tests walk a table of cases and name the failing one through SCOPED_TRACE or a streamed message.
 * The graph tests share a fixture whose scale is 2 pixels per dB, so expected positions can be
 * worked out by hand.
 */
#include <gtest/gtest.h>

#include <QPointF>
#include <cmath>
#include <limits>

#include "CompCalc.h"
#include "CompCalc2.h"
#include "VXCompGraphCalc.h"

namespace {

// Uses EXPECT because ASSERT can't be used in a function that returns a value. The setters must
// report success even for a ratio of 2.5 or a NaN knee; the effect of such values shows only in
// the curve.
CompCalc2 curve(double threshold, double ratio, double knee, double gain) {
  CompCalc2 c;
  EXPECT_TRUE(c.setThreshold(threshold));
  EXPECT_TRUE(c.setRatio(ratio));
  EXPECT_TRUE(c.setKnee(knee));
  EXPECT_TRUE(c.setGain(gain));
  return c;
}

struct KneeCase {
  double threshold, ratio, knee, gain, input, output;
};

TEST(CompCalc2, StaticCurveWithHardAndSoftKnees) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  // With threshold -20 and ratio 0.75, input 0 is 20 dB over and loses 15, giving -15. In the soft
  // knee the loss is ratio * (input - threshold + knee)^2 / (4 * knee): at -20 that is 0.5 * 25 /
  // 20 = 0.625, so -20 - 0.625 + 3 = -17.625. At -15 it reaches 2.5, the same as the straight
  // part.
  const KneeCase cases[] = {
      // hard knee
      {-20, 0.75, 0, 0, -30, -30},
      {-20, 0.75, 0, 0, -20, -20},
      {-20, 0.75, 0, 0, 0, -15},
      {-20, 1, 0, 0, 0, -20},    // flat above the threshold
      {-20, 2.5, 0, 0, 0, -20},  // the ratio is kept within 0 .. 1
      {-20, -1, 0, 4, 0, 4},     // no compression, make-up gain only
      // soft knee from -25 to -15
      {-20, 0.5, 5, 3, -26, -23},
      {-20, 0.5, 5, 3, -25, -22},
      {-20, 0.5, 5, 3, -20, -17.625},
      {-20, 0.5, 5, 3, -15, -14.5},
      {-20, 0.5, 5, 3, -10, -12},
      // a knee that is negative or not a number gives 0 dB
      {-20, 0.5, -1, 3, -10, 0},
      {-20, 0.5, kNaN, 3, -10, 0},
  };
  for (const KneeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "T " << c.threshold << " r " << c.ratio << " k " << c.knee
                                    << " g " << c.gain << " in " << c.input);
    EXPECT_NEAR(curve(c.threshold, c.ratio, c.knee, c.gain).CalcCompressor(c.input), c.output,
                1e-12);
  }
}

TEST(CompCalc2, SoftKneeJoinsBothStraightPartsWithoutStepOrBend) {
  const CompCalc2 soft = curve(-20, 0.5, 5, 3);
  // Small enough that the curve itself moves by no more than 2e-7 between the two sample points,
  // well under the 1e-6 allowed for a step.
  const double h = 1e-7;
  for (double edge : {-25.0, -15.0}) {
    SCOPED_TRACE(edge);
    EXPECT_NEAR(soft.CalcCompressor(edge - h), soft.CalcCompressor(edge + h), 1e-6);
    // Each slope is taken wholly on one side of the edge, so a bend is not averaged away. A hard
    // corner at this ratio would show as 1 against 0.5, far beyond the tolerance.
    const double slopeBelow =
        (soft.CalcCompressor(edge - h) - soft.CalcCompressor(edge - 2 * h)) / h;
    const double slopeAbove =
        (soft.CalcCompressor(edge + 2 * h) - soft.CalcCompressor(edge + h)) / h;
    EXPECT_NEAR(slopeBelow, slopeAbove, 1e-4);
  }
}

class CompGraph : public testing::Test {
 protected:
  // 60 dB over 120 pixels on both axes makes 2 pixels per dB, with the top of the canvas at output
  // 0.
  void SetUp() override {
    calc.setProperty("inputMin", -60);
    calc.setProperty("inputMax", 0);
    calc.setProperty("outputMin", -60);
    calc.setProperty("outputMax", 0);
    calc.setCanvasWidth(120);
    calc.setCanvasHeight(120);
  }
  VXCompGraphCalc calc;
};

TEST_F(CompGraph, NeutralParametersDrawTheDiagonal) {
  const QVariantList path = calc.generateGraphPath();
  // One point per pixel column with both borders included: 0 to 120 makes 121.
  ASSERT_EQ(path.size(), 121);
  for (int i = 0; i < path.size(); ++i) {
    EXPECT_NEAR(path[i].toPointF().x(), i, 1e-9);
    EXPECT_NEAR(path[i].toPointF().y(), 120 - i, 1e-9);
  }
}

TEST_F(CompGraph, ParametersReachTheCurveOnTheNextPath) {
  EXPECT_TRUE(calc.setCompParam(VXCompGraphCalc::Threshold, -30));
  EXPECT_TRUE(calc.setCompParam(VXCompGraphCalc::Ratio, 2.5));  // used as 1: flat above -30
  EXPECT_TRUE(calc.setCompParam(VXCompGraphCalc::Gain, 6));
  // A parameter type of 4 must be refused, and the path below shows that the settings made before
  // it still hold.
  EXPECT_FALSE(calc.setCompParam(static_cast<VXCompGraphCalc::ParamType>(4), 1));
  const QVariantList path = calc.generateGraphPath();
  // Has to stop the test on a mismatch, since the fixed indices below would run past a shorter
  // list.
  ASSERT_EQ(path.size(), 121);
  // Column 0 is input -60, below the threshold, so only the gain applies: -60 + 6 = -54. Column 60
  // is input -30, exactly the threshold, giving -24, and the flat part keeps that value up to
  // column 120.
  EXPECT_NEAR(calc.outputFromCanvasY(path[0].toPointF().y()), -54, 1e-9);
  EXPECT_NEAR(calc.outputFromCanvasY(path[60].toPointF().y()), -24, 1e-9);
  EXPECT_NEAR(calc.outputFromCanvasY(path[120].toPointF().y()), -24, 1e-9);

  // A negative knee puts the whole curve at 0 dB; even the gain of 6 set earlier is not added.
  EXPECT_TRUE(calc.setCompParam(VXCompGraphCalc::Knee, -1));
  for (const QVariant& point : calc.generateGraphPath()) {
    EXPECT_EQ(calc.outputFromCanvasY(point.toPointF().y()), 0);
  }
}

TEST_F(CompGraph, ConversionsAndSignedScaleLines) {
  EXPECT_NEAR(calc.canvasXFromInput(-30), 60, 1e-12);
  EXPECT_NEAR(calc.canvasYFromOutput(-30), 60, 1e-12);
  // 30 pixels are 15 dB: counted from the left edge that gives -60 + 15 = -45, counted down from
  // the top 0 - 15 = -15.
  EXPECT_NEAR(calc.inputFromCanvasX(30), -45, 1e-12);
  EXPECT_NEAR(calc.outputFromCanvasY(30), -15, 1e-12);
  QStringList labels;
  for (const QVariant& line : calc.yScaleLines(20))
    labels.append(line.toMap().value("label").toString());
  // Lines come in ascending order, and the minus signs must survive in the labels.
  EXPECT_EQ(labels, QStringList({"-60", "-40", "-20", "0"}));
}

struct TableCurveCase {
  int kneeMode;
  double input, output;
};

// Offset index 100 (0 dB) and drive index 100 (-20 dB) put the threshold at -20 dB; ratio index
// 20 is 2:1, so half the level above it goes.
TEST(CompCalc, TableDrivenCurveWithItsKneeModes) {
  // In mode 1 the expected values describe a knee from -30 to -10 with a loss of 5 dB at its end,
  // weighted by the squared position within it: -20 lies halfway, so 5 * 0.25 = 1.25 is lost. Mode
  // 0 starts bending much earlier, 26 dB below the threshold at -46. Mode 2 has no knee, so -20
  // passes unchanged and -10 loses half of its 10 dB excess.
  const TableCurveCase cases[] = {
      {1, -60, -60},
      {1, -30, -30},
      {1, -25, -25 - 5 * 0.25 * 0.25},
      {1, -20, -21.25},
      {1, -15, -15 - 5 * 0.75 * 0.75},
      {1, 0, -10},
      {0, -60, -60},
      {0, -46, -46},
      {0, -20, -20 - 10 * 0.19231 * 1.3 * 1.3},
      {0, 10, -5},
      {2, -20, -20},
      {2, -10, -15},
      {-1, 0, -10},
  };
  for (const TableCurveCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "knee " << c.kneeMode << " input " << c.input);
    CompCalc comp;
    comp.setDrive(100);
    comp.setOffset(100);
    comp.setRatio(20);
    comp.setKnee(c.kneeMode);
    // Checked first because each expected output assumes this threshold; with another one the
    // curve comparison would mean nothing.
    ASSERT_NEAR(comp.threshold(), -20, 1e-12);
    EXPECT_NEAR(comp.getCompCurve(c.input), c.output, 1e-9);
  }
}

TEST(CompCalc, ZeroThresholdIsAHardKnee) {
  CompCalc comp;  // threshold 0, slope 0.6
  EXPECT_EQ(comp.getCompCurve(-10), -10);
  EXPECT_NEAR(comp.getCompCurve(10), 10 - 6, 1e-9);
}

struct ThresholdCase {
  double drive, offset, threshold;
};

TEST(CompCalc, ThresholdFromDriveAndOffset) {
  // An index becomes dB as drive = -index / 5 and offset = (index - 100) / 5. For a negative
  // offset and a drive above -6.2, the sum is scaled by drive / -6.2; the factor is 1 at -6.2, so
  // this joins the plain sum used below it without a step.
  const ThresholdCase cases[] = {
      {0, 100, 0},        // offset 0, drive 0
      {10, 100, -2},      // drive -2 plus offset 0
      {0, 50, 0},         // offset -10 with drive 0: drive * (...) = 0
      {20, 50, -9.0323},  // -4 * (-10 - 4) / -6.2
      {10, 50, -3.8710},  // -2 * (-12) / -6.2
      {100, 0, -40},      // drive -20 is below -6.2: offset + drive
      {200, 0, -54},      // clamped to -54
      {-50, 150, 0},      // positive drive and offset, clamped to 0
  };
  for (const ThresholdCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "drive " << c.drive << " offset " << c.offset);
    CompCalc comp;
    comp.setOffset(c.offset);
    // The setter returns the negated index, not the threshold.
    EXPECT_EQ(comp.setDrive(c.drive), -static_cast<int>(c.drive));
    EXPECT_NEAR(comp.threshold(), c.threshold, 1e-4);
  }
  CompCalc comp;
  comp.setOffset(150);
  comp.setDrive(-50);
  // Drive and offset are both 10 dB here, so calling calcThreshold directly leaves their plain sum
  // of 20.
  EXPECT_TRUE(comp.calcThreshold());
  EXPECT_NEAR(comp.threshold(), 20, 1e-9) << "no upper clamp";
  // Brings the threshold back within its upper limit of 0.
  comp.gainMakeup();
  EXPECT_EQ(comp.threshold(), 0);
  // A NaN must not stick: the next setDrive has to give a usable threshold again, here the lower
  // limit.
  comp.setDrive(std::numeric_limits<double>::quiet_NaN());
  comp.setDrive(1e300);
  EXPECT_EQ(comp.threshold(), -54);
  // The negated index is far too large for an int, so the result must saturate at the largest one.
  EXPECT_EQ(comp.setDrive(-1e300), 2147483647);
}

struct RatioCase {
  int index;
  double ratio;
};

TEST(CompCalc, RatioTable) {
  // Many pairs sit on both sides of a change in step width, for example 60 to 61, where the step
  // grows from 0.05 to 0.1. Table2Ratio itself does not clamp at the top: an index past 120 gives
  // 0, while a negative one gives 1.
  const RatioCase cases[] = {{0, 1.0},   {1, 1.05},   {20, 2.0}, {60, 4.0}, {61, 4.1}, {70, 5.0},
                             {71, 5.2},  {80, 7.0},   {81, 7.5}, {86, 10},  {87, 11},  {96, 20},
                             {97, 22},   {106, 40},   {107, 45}, {112, 70}, {113, 80}, {116, 150},
                             {119, 500}, {120, 3000}, {121, 0},  {5000, 0}, {-1, 1.0}, {-100, 1.0}};
  for (const RatioCase& c : cases)
    EXPECT_DOUBLE_EQ(CompCalc::Table2Ratio(c.index), c.ratio) << c.index;
  // Covers the entries not listed above: a mistyped one that breaks the strictly rising order
  // fails here.
  for (int i = 1; i < CompCalc::kRatioCount; ++i) {
    EXPECT_GT(CompCalc::Table2Ratio(i), CompCalc::Table2Ratio(i - 1)) << i;
  }
  EXPECT_DOUBLE_EQ(CompCalc::Table2Threshold(100), -20);
  EXPECT_DOUBLE_EQ(CompCalc::Table2ThresholdOffset(100), 0);
}

struct SlopeCase {
  double index, slope;
};

TEST(CompCalc, RatioIndexOutsideTheTableIsClamped) {
  // The slope is 1 - 1 / ratio, so index 20 with ratio 2 gives 0.5. A fraction is cut off, which
  // makes 20.9 the same as 20. Unlike the plain table lookup, setRatio holds an index past the end
  // at the last entry, 3000, and treats NaN like index 0.
  const SlopeCase cases[] = {{20, 0.5},
                             {20.9, 0.5},
                             {0, 0},
                             {-1, 0},
                             {-1e12, 0},
                             {120, 1 - 1 / 3000.0},
                             {121, 1 - 1 / 3000.0},
                             {1e12, 1 - 1 / 3000.0},
                             {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const SlopeCase& c : cases) {
    CompCalc comp;
    comp.setRatio(c.index);
    EXPECT_NEAR(comp.slope(), c.slope, 1e-12) << c.index;
  }
}

}  // namespace
