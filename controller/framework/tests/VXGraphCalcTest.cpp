/*
 * Checks a graph calculator that maps values such as frequency and gain to canvas pixels, and
 * makes scale lines and their labels. Most tests first give it the same EQ-style ranges and canvas
 * size, then compare converted positions, line labels or emitted signals. Further tests put an
 * axis into an invalid state and bring it back, and call the calculator through a script engine,
 * where the interval may be a script array.
 */
#include <gtest/gtest.h>

#include <QJSEngine>
#include <QJSValue>
#include <QStringList>
#include <QVariantMap>
#include <limits>
#include <vector>

#include "VXEQGraphCalc.h"
#include "VXGraphCalc.h"
#include "WithCoreApplication.h"

namespace {

// Records the names of the signals in the order they arrive.
class SignalLog {
 public:
  // The lambdas hold a plain pointer to this log and are connected without a context object, so
  // the log has to stay alive for as long as the calculator can emit. The table takes base class
  // signals, which lets the log watch derived calculators too.
  explicit SignalLog(VXGraphCalc& calc) {
    const std::pair<const char*, void (VXGraphCalc::*)()> kinds[] = {
        {"graphScaleChanged", &VXGraphCalc::graphScaleChanged},
        {"canvasWidthChanged", &VXGraphCalc::canvasWidthChanged},
        {"canvasHeightChanged", &VXGraphCalc::canvasHeightChanged},
        {"graphXMinChanged", &VXGraphCalc::graphXMinChanged},
        {"graphXMaxChanged", &VXGraphCalc::graphXMaxChanged},
        {"graphYMaxChanged", &VXGraphCalc::graphYMaxChanged},
        {"graphYMinChanged", &VXGraphCalc::graphYMinChanged},
    };
    for (const auto& [name, signal] : kinds) {
      QObject::connect(&calc, signal,
                       [this, name = name] { names.append(QString::fromLatin1(name)); });
    }
  }
  // Returns the names so far and empties the log, so each check sees just the signals since the
  // one before.
  QStringList take() { return std::exchange(names, {}); }

  QStringList names;
};

QStringList labels(const QVariantList& lines) {
  QStringList out;
  for (const QVariant& line : lines) out.append(line.toMap().value("label").toString());
  return out;
}

std::vector<double> positions(const QVariantList& lines) {
  std::vector<double> out;
  for (const QVariant& line : lines) out.push_back(line.toMap().value("pos").toDouble());
  return out;
}

// An EQ-style calculator: logarithmic X 20 .. 20000 over 699 pixels, linear Y -20 .. 20 over 96.
void configure(VXGraphCalc& calc) {
  calc.setGraphXMin(20);
  calc.setGraphXMax(20000);
  calc.setGraphYMin(-20);
  calc.setGraphYMax(20);
  calc.setCanvasWidth(699);
  calc.setCanvasHeight(96);
}

TEST(VXGraphCalc, SettersStoreAnnounceAndIgnoreEqualValues) {
  VXGraphCalc calc;
  SignalLog log(calc);
  calc.setGraphXMin(20);
  // A changed value gives its own signal first and the general scale signal second, so a listener
  // to the scale already finds the new value announced.
  EXPECT_EQ(log.take(), QStringList({"graphXMinChanged", "graphScaleChanged"}));
  calc.setGraphXMin(20);
  EXPECT_TRUE(log.take().isEmpty());
  calc.setGraphXMax(30);
  calc.setGraphYMax(5);
  calc.setGraphYMin(-5);
  EXPECT_EQ(log.take(),
            QStringList({"graphXMaxChanged", "graphScaleChanged", "graphYMaxChanged",
                         "graphScaleChanged", "graphYMinChanged", "graphScaleChanged"}));
  calc.setCanvasWidth(100);
  calc.setCanvasHeight(50);
  calc.setCanvasHeight(50);
  EXPECT_EQ(log.take(), QStringList({"canvasWidthChanged", "graphScaleChanged",
                                     "canvasHeightChanged", "graphScaleChanged"}));
  EXPECT_EQ(calc.graphXMin(), 20);
  EXPECT_EQ(calc.graphXMax(), 30);
  EXPECT_EQ(calc.graphYMin(), -5);
  EXPECT_EQ(calc.graphYMax(), 5);
  EXPECT_EQ(calc.property("canvasWidth").toDouble(), 100);
  EXPECT_EQ(calc.property("canvasHeight").toDouble(), 50);

  calc.setXMapType(VXGraphCalc::Linear);
  // 7 is cast in to stand outside the enumeration. The log watches no signal for the map types,
  // which is why each of these two calls shows up as graphScaleChanged alone.
  calc.setYMapType(static_cast<VXGraphCalc::MapType>(7));
  EXPECT_EQ(log.take(), QStringList({"graphScaleChanged", "graphScaleChanged"}))
      << "announced even when the type is refused";
}

// With no ranges and no canvas size there is nothing to map, so lists come back empty and
// conversions return 0 instead of dividing by an empty range.
TEST(VXGraphCalc, FreshCalculatorConvertsToZeroAndHasNoLines) {
  VXGraphCalc calc;
  EXPECT_TRUE(calc.plotXPositions().isEmpty());
  EXPECT_TRUE(calc.xScaleLines(10, false, false, false).isEmpty());
  EXPECT_EQ(calc.canvasXFromGraphXVal(50), 0);
  EXPECT_EQ(calc.graphYValFromCanvasY(50), 0);
}

TEST(VXGraphCalc, MinimumAboveMaximumIsAnnouncedAndEmptiesTheAxisUntilTheMaximumRises) {
  VXEQGraphCalc calc;
  configure(calc);
  SignalLog log(calc);
  // 30000 lies above the maximum of 20000. The property keeps the value as written, but the axis
  // has no positions until the range is in order again.
  calc.setGraphXMin(30000);
  EXPECT_EQ(log.take(), QStringList({"graphXMinChanged", "graphScaleChanged"}));
  EXPECT_EQ(calc.graphXMin(), 30000);
  EXPECT_TRUE(calc.plotXPositions().isEmpty());
  calc.setGraphXMax(40000);
  // One position for each pixel edge, both ends included: a width of 699 gives 700, and a width of
  // 300 gives 301.
  EXPECT_EQ(calc.plotXPositions().size(), 700);
}

// Going back to the values the axis held before a refused one must restore the axis.
TEST(VXGraphCalc, ReturningToTheLastAcceptedValuesRestoresTheAxis) {
  VXEQGraphCalc calc;
  configure(calc);
  calc.setGraphXMin(30000);
  // 20 is what the axis last accepted. Comparing it with that value instead of the stored 30000
  // would look like no change and leave the axis empty.
  calc.setGraphXMin(20);
  EXPECT_EQ(calc.plotXPositions().size(), 700);

  // A negative width behaves like a reversed range: it can be read back as -5, but there are no
  // positions or scale lines until a usable width arrives.
  calc.setCanvasWidth(-5);
  EXPECT_EQ(calc.property("canvasWidth").toDouble(), -5);
  EXPECT_TRUE(calc.plotXPositions().isEmpty());
  EXPECT_TRUE(calc.xScaleLines(QVariant(5000), false, false, true).isEmpty());
  calc.setCanvasWidth(699);
  EXPECT_EQ(calc.plotXPositions().size(), 700);
  calc.setCanvasWidth(-5);
  calc.setCanvasWidth(300);
  EXPECT_EQ(calc.plotXPositions().size(), 301);
}

using VXGraphCalcScript = WithCoreApplication;

TEST_F(VXGraphCalcScript, LogarithmicScaleLinesWithUnitPrefixes) {
  VXEQGraphCalc calc;
  configure(calc);
  QJSEngine engine;
  const QVariant digits = QVariant::fromValue(engine.evaluate("[1, 2, 5]"));
  // The array has to arrive as a wrapped QJSValue, since a plain QVariantList is refused as an
  // interval.
  ASSERT_STREQ(digits.typeName(), "QJSValue");
  const QVariantList lines = calc.xScaleLines(digits);
  // The digits are multiplied by powers of ten and kept if they lie within 20 to 20000, ends
  // included. So 10 falls out below, 20 and 20k stay, and 50k falls out above.
  EXPECT_EQ(labels(lines),
            QStringList({"20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"}));
  const std::vector<double> pos = positions(lines);
  ASSERT_EQ(pos.size(), 10u);
  EXPECT_NEAR(pos.front(), 0, 1e-9);
  EXPECT_NEAR(pos.back(), 699, 1e-9);
  EXPECT_TRUE(std::is_sorted(pos.begin(), pos.end()));
  // QVariantMap returns its keys sorted, so this list is exact: each line has a label and a
  // position and nothing else.
  for (const QVariant& line : lines) EXPECT_EQ(line.toMap().keys(), QStringList({"label", "pos"}));

  // The entries 0 and 10 add no lines of their own, so 100 isn't listed twice, once as 1 times 100
  // and once as 10 times 10. The result ascends although 5 comes last in the array.
  EXPECT_EQ(labels(calc.xScaleLines(QVariant::fromValue(engine.evaluate("[0, 1, 10, 5]")))),
            QStringList({"50", "100", "500", "1k", "5k", "10k"}));
}

TEST(VXGraphCalc, LinearScaleLinesWithSigns) {
  VXEQGraphCalc calc;
  configure(calc);
  const QVariantList lines = calc.yScaleLines(10, true, true, false);
  EXPECT_EQ(labels(lines), QStringList({"-20", "-10", "0", "+10", "+20"}));
  // Canvas Y grows downwards, so the lowest gain sits at 96. For -10 the position is 96 - (-10 +
  // 20) * 96 / 40 = 72.
  EXPECT_EQ(positions(lines), std::vector<double>({96, 72, 48, 24, 0}));
  // Signs are off by default, so -20 and +20 both read "20".
  EXPECT_EQ(labels(calc.yScaleLines(10.0)), QStringList({"20", "10", "0", "10", "20"}));
  // With a step of 5 the lines start at -20, which makes index 1 the line at -15.
  EXPECT_EQ(labels(calc.yScaleLines(QVariant(5.0), true))[1], "-15");
}

TEST(VXGraphCalc, IntervalsOfOtherTypesGiveNoLines) {
  VXEQGraphCalc calc;
  configure(calc);
  // The type decides, not the value: the text "10" and the unsigned 10 are refused, although int
  // and double 10 give five lines.
  for (const QVariant& interval : {QVariant(QStringLiteral("10")), QVariant(true), QVariant(),
                                   QVariant(10u), QVariant(QVariantList{1, 2, 5})}) {
    EXPECT_TRUE(calc.yScaleLines(interval).isEmpty()) << interval.typeName();
  }
}

// The calculators are called from QML: the same calls through the script engine, with the
// trailing arguments left out, and a script array as the interval.
TEST_F(VXGraphCalcScript, ScriptCallsReachTheInvokables) {
  VXEQGraphCalc calc;
  configure(calc);
  QJSEngine engine;
  engine.globalObject().setProperty("calc", engine.newQObject(&calc));
  const QJSValue x = engine.evaluate("calc.xScaleLines([1, 2, 5]).map(l => l.label).join(',')");
  EXPECT_EQ(x.toString(), "20,50,100,200,500,1k,2k,5k,10k,20k");
  const QJSValue y =
      engine.evaluate("calc.yScaleLines(10, true, true).map(l => l.label).join(',')");
  EXPECT_EQ(y.toString(), "-20,-10,0,+10,+20");
  // The range of 40 holds 16 steps of 2.5, and with both ends that makes 17 lines.
  EXPECT_EQ(engine.evaluate("calc.yScaleLines(2.5).length").toInt(), 17);
  // freqMin is another name for the minimum of the X axis, so a script write to it shows up in
  // graphXMin().
  EXPECT_EQ(engine.evaluate("calc.freqMin = 100; calc.freqMin").toNumber(), 100);
  EXPECT_EQ(calc.graphXMin(), 100);
  engine.globalObject().deleteProperty("calc");
  // newQObject() gives the script engine ownership of an object without a parent. The calculator
  // lives on the stack and the engine is destroyed first, so ownership must go back to C++ or the
  // engine would delete it.
  QJSEngine::setObjectOwnership(&calc, QJSEngine::CppOwnership);
}

// One call of makeLabel(): the value, its three flags in argument order, and the exact text
// expected.
struct LabelCase {
  double value;
  bool dispMinus, dispPlus, prefix;
  const char* text;
};

TEST(VXGraphCalc, LabelsOfValues) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Without prefixes a label has six significant digits, so 123456.7 becomes "123457". With them
  // the scaled number is cut, not rounded: 2500 gives "2k" and 0.25 pico gives "0p". A minus shows
  // only with dispMinus, so -20 may read "20", and zero has no sign even as -0.0. 999.5 is below
  // the first step of 1000 and keeps its fraction.
  const LabelCase cases[] = {
      {20, false, false, false, "20"},
      {0.5, false, false, false, "0.5"},
      {123456.7, false, false, false, "123457"},
      {1234567, false, false, false, "1.23457e+06"},
      {-20, false, false, false, "20"},
      {-20, true, false, false, "-20"},
      {20, false, true, false, "+20"},
      {20, true, false, false, "20"},
      {0, true, true, false, "0"},
      {-0.0, true, true, true, "0"},
      {0, false, false, true, "0"},
      {999.5, false, false, true, "999.5"},
      {1, false, false, true, "1"},
      {1000, false, false, true, "1k"},
      {1500, false, false, true, "1k"},
      {2500, false, false, true, "2k"},
      {-2500, true, false, true, "-2k"},
      {2500, true, true, true, "+2k"},
      {1000000, false, false, true, "1M"},
      {0.5, false, false, true, "500m"},
      {0.0025, false, false, true, "2m"},
      {0.0000025, false, false, true, "2u"},
      {0.0000000025, false, false, true, "2n"},
      {0.00000000000025, false, false, true, "0p"},
      // Far beyond 32 bits the whole number is still written out.
      {1e16, false, false, true, "10000000000M"},
      {-5e15, true, false, true, "-5000000000M"},
      {1e-21, false, false, true, "0p"},
      {kNaN, true, true, true, "nan"},
      {kInf, true, true, true, "+inf"},
      {-kInf, true, true, true, "-inf"},
  };
  // No ranges are set, because a label depends only on the arguments.
  const VXGraphCalc calc;
  for (const LabelCase& c : cases) {
    EXPECT_EQ(calc.makeLabel(c.value, c.dispMinus, c.dispPlus, c.prefix).toStdString(), c.text)
        << c.value << " minus " << c.dispMinus << " plus " << c.dispPlus << " prefix " << c.prefix;
  }
}

TEST(VXGraphCalc, ConversionsFollowTheAxisMaps) {
  VXEQGraphCalc calc;
  configure(calc);
  // On a logarithmic axis the middle is the geometric mean: the square root of 20 * 20000 is about
  // 632.456, which lands at 699 / 2 = 349.5.
  EXPECT_NEAR(calc.canvasXFromFreq(632.45553203367586), 349.5, 1e-9);
  EXPECT_NEAR(calc.freqFromCanvasX(349.5), 632.45553203367586, 1e-9);
  // The linear axis runs from the top: (20 - 10) / 40 * 96 = 24. Each conversion is paired with
  // its inverse, so a fault in one direction can't hide behind the other.
  EXPECT_NEAR(calc.canvasYFromGain(10), 24, 1e-12);
  EXPECT_NEAR(calc.gainFromCanvasY(24), 10, 1e-12);
  const QList<double> columns = calc.plotXPositions();
  ASSERT_EQ(columns.size(), 700);
  EXPECT_NEAR(columns.front(), 20, 1e-9);
  // The tolerance is wider at this end because the values are a thousand times larger, and so is
  // their rounding error.
  EXPECT_NEAR(columns.back(), 20000, 1e-6);
}

}  // namespace
