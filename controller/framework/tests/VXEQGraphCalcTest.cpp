/*
 * Checks the equalizer graph calculator: its ranges and setters, the frequency lists, the filter
 * level of each band and the canvas path drawn from them. The fixture gives the calculator a range
 * and a canvas size, without which a path is empty; a test then sets up bands and reads the result
 * either as levels in dB or as path points turned back into dB. Expected levels come from known
 * corner values or from the same filter design functions called directly. Band settings, musical
 * type and sampling rate stay in the calculator between calls, so later steps of a test build on
 * earlier ones.
 */
#include <gtest/gtest.h>

#include <QMetaEnum>
#include <QMetaProperty>
#include <QPointF>
#include <cmath>
#include <random>
#include <string_view>

#include "FixedEq.h"
#include "SectionLevel.h"
#include "VXEQGraphCalc.h"
#include "VariQShelf.h"

namespace {

using Calc = VXEQGraphCalc;

// The editor's graph: 20 Hz .. 20 kHz over 699 pixels, -20 .. +20 dB over 96.
class EqGraph : public testing::Test {
 protected:
  void SetUp() override {
    calc.setProperty("freqMin", 20);
    calc.setProperty("freqMax", 20000);
    calc.setProperty("gainMin", -20);
    calc.setProperty("gainMax", 20);
    calc.setCanvasWidth(699);
    calc.setCanvasHeight(96);
  }

  // Switches the band on as well as setting its type and parameters, so a test that wants it off
  // must do that afterwards. A failed ASSERT leaves only this helper, not the test that called it.
  void setBand(Calc::BandID band, Calc::FilterType type, double f, double g, double q) {
    ASSERT_TRUE(calc.setBandOnOff(band, true));
    ASSERT_TRUE(calc.setBandFilterType(band, type));
    ASSERT_TRUE(calc.setBandFilterParam(band, Calc::F, f));
    ASSERT_TRUE(calc.setBandFilterParam(band, Calc::G, g));
    ASSERT_TRUE(calc.setBandFilterParam(band, Calc::Q, q));
  }

  // Asks for a list of one frequency and takes its single level, past any rounding to canvas
  // coordinates.
  double levelAt(Calc::BandID band, double f) const { return calc.generateGainList(band, {f})[0]; }

  // Gains read back from a path's canvas points.
  std::vector<double> gains(const QVariantList& path) const {
    std::vector<double> out;
    // Undoes the map from gain to canvas height, so curves can be compared and added in dB. Canvas
    // heights cannot be added, since 0 dB lies at 48 and not at 0.
    for (const QVariant& point : path) out.push_back(calc.gainFromCanvasY(point.toPointF().y()));
    return out;
  }

  Calc calc;
};

TEST(EqGraphFresh, WithoutRangesAndCanvasThePathIsEmpty) {
  // A calculator of its own, because the fixture's SetUp would fill in the ranges and canvas this
  // test needs unset.
  Calc calc;
  calc.setBandOnOff(Calc::Band1, true);
  EXPECT_TRUE(calc.generateGraphPath(Calc::BandAll).isEmpty());
  EXPECT_TRUE(calc.generateGraphPath(Calc::Band1).isEmpty());
  EXPECT_EQ(calc.property("bandIds").toList(), QVariantList({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(EqGraphFresh, RangePropertiesAnnounceThroughTheBaseSignals) {
  Calc calc;
  const std::pair<const char*, const char*> properties[] = {
      {"freqMin", "graphXMinChanged()"},       {"freqMax", "graphXMaxChanged()"},
      {"gainMin", "graphYMinChanged()"},       {"gainMax", "graphYMaxChanged()"},
      {"canvasWidth", "canvasWidthChanged()"}, {"canvasHeight", "canvasHeightChanged()"},
      {"bandIds", "bandIdsChanged()"}};
  for (const auto& [name, signal] : properties) {
    const QMetaProperty property =
        calc.metaObject()->property(calc.metaObject()->indexOfProperty(name));
    ASSERT_TRUE(property.isValid()) << name;
    EXPECT_EQ(property.notifySignal().methodSignature(), signal) << name;
    // The string_view makes this a comparison of text; two plain char pointers would be compared
    // by address.
    EXPECT_EQ(property.isWritable(), std::string_view(name) != "bandIds") << name;
  }
  EXPECT_EQ(QMetaEnum::fromType<Calc::FilterType>().keyToValue("HPF_24dBSlope"), 7);
  EXPECT_EQ(QMetaEnum::fromType<Calc::MusicalType>().keyToValue("Legacy"), 3);
}

TEST_F(EqGraph, BandsThatAreOffGiveAFlatLineOnThePixelColumns) {
  for (Calc::BandID band : {Calc::BandAll, Calc::Band1, Calc::Band10}) {
    const QVariantList path = calc.generateGraphPath(band);
    // A width of 699 gives 700 points, because both the column at 0 and the one at 699 are drawn.
    ASSERT_EQ(path.size(), 700);
    for (int i = 0; i < path.size(); ++i) {
      const QPointF p = path[i].toPointF();
      EXPECT_NEAR(p.x(), i, 1e-3) << "column " << i;  // the single-precision step drifts a little
      // 0 dB is the middle of -20 to +20, so it lies at half of the 96 pixels.
      EXPECT_EQ(p.y(), 48);
    }
  }
  EXPECT_TRUE(calc.setBandOnOff(Calc::BandAll, true));
  EXPECT_EQ(calc.generateGraphPath(Calc::BandAll).constLast().toPointF().y(), 48)
      << "the BandAll switch does not change the curve";
}

TEST_F(EqGraph, SettersAcceptTheTenBandsAndOnlyTheSwitchAcceptsBandAll) {
  EXPECT_TRUE(calc.setBandOnOff(Calc::BandAll, false));
  EXPECT_FALSE(calc.setBandFilterType(Calc::BandAll, Calc::PEQ));
  EXPECT_FALSE(calc.setBandFilterParam(Calc::BandAll, Calc::F, 1000));
  // -1 and 11 lie just outside the accepted values at either end, and 100 lies far beyond them.
  for (int bad : {-1, 11, 100}) {
    const auto band = static_cast<Calc::BandID>(bad);
    EXPECT_FALSE(calc.setBandOnOff(band, true));
    EXPECT_FALSE(calc.setBandFilterType(band, Calc::PEQ));
    EXPECT_FALSE(calc.setBandFilterParam(band, Calc::G, 3));
    EXPECT_TRUE(calc.generateGraphPath(band).isEmpty());
  }
  EXPECT_TRUE(calc.setBandFilterParam(Calc::Band3, static_cast<Calc::ParamType>(7), 1))
      << "an unlisted parameter type is stored too";
}

TEST_F(EqGraph, DefaultLegacyPeakAt96kHzReachesItsGain) {
  setBand(Calc::Band2, Calc::PEQ, 1000, 6, 1);
  EXPECT_NEAR(levelAt(Calc::Band2, 1000), 6, 1e-9);
  EXPECT_NEAR(levelAt(Calc::Band2, 20), 0.005, 5e-4);
  // Starts far below the curve, so the first point replaces it. The path need not hit 1000 Hz
  // itself: it falls at about column 395.9, so the highest point is read a little beside the peak,
  // which the tolerance of 0.01 dB allows for.
  double peak = -100;
  for (double g : gains(calc.generateGraphPath(Calc::BandAll))) peak = std::max(peak, g);
  EXPECT_NEAR(peak, 6, 0.01);
}

struct FrequencyListCase {
  int count;
  std::vector<double> values;  // empty: only the ends are checked
};

TEST_F(EqGraph, FrequencyListsSpanTwentyHertzToTwentyKilohertz) {
  EXPECT_EQ(calc.generateFrequencyList(2), QList<double>({0, 0}));
  EXPECT_TRUE(calc.generateFrequencyList(0).isEmpty());
  EXPECT_TRUE(calc.generateFrequencyList(-3).isEmpty());
  const QList<double> three = calc.generateFrequencyList(3);
  ASSERT_EQ(three.size(), 3);
  EXPECT_EQ(three[0], 20);
  // The points are evenly spaced on a logarithmic scale, so the middle one is the geometric mean:
  // the square root of 20 * 20000 is about 632.4555.
  EXPECT_NEAR(three[1], 632.4555, 1e-3);
  EXPECT_EQ(three[2], 20000);
  for (int n : {4, 10, 64, 700, 1000}) {
    const QList<double> freqs = calc.generateFrequencyList(n);
    ASSERT_EQ(freqs.size(), n);
    EXPECT_EQ(freqs.front(), 20);
    EXPECT_EQ(freqs.back(), 20000) << n;
    // Neighbours keep a constant ratio, the (n - 1)th root of 1000. For n = 4 that is 10, giving
    // 20, 200, 2000 and 20000. The pair before the last point is used, as the ends are already
    // compared exactly.
    EXPECT_NEAR(freqs[n - 2] / freqs[n - 3], std::pow(1000.0, 1.0 / (n - 1)), 1e-6);
  }
}

TEST_F(EqGraph, FourthOrderHighPassAddsItsTwoSections) {
  setBand(Calc::Band1, Calc::HPF_24dBSlope, 200, 0, 1);
  const double k = FixedEq::prewarp(200, 96000);
  for (double f : {20.0, 100.0, 200.0, 1000.0}) {
    // Sections in series multiply their amplitudes, so their levels in dB add.
    const double expected = sectionLevel(FixedEq::highPass2(k, FixedEq::kQ4thOrderA), f, 96000) +
                            sectionLevel(FixedEq::highPass2(k, FixedEq::kQ4thOrderB), f, 96000);
    EXPECT_NEAR(levelAt(Calc::Band1, f), expected, 1e-12) << f;
  }
  // At the corner a second-order section has an amplitude equal to its Q. The two Qs multiply to
  // about 0.7071, which is -3.01 dB, the usual level of a Butterworth corner.
  EXPECT_NEAR(levelAt(Calc::Band1, 200), -3.0103, 1e-3);
}

struct FixedCase {
  Calc::FilterType type;
  double f, g, at, level, tolerance;
};

TEST_F(EqGraph, FixedDesignsDoNotDependOnTheMusicalType) {
  // Most rows measure at the corner itself, where a second-order section gives 20 * log10(Q). The
  // band pass has a gain of 5 set and still reads 0 dB, so its gain is ignored. The last row sets
  // 10 Hz but finds the corner level at 15 Hz, which shows the frequency being raised to that
  // minimum.
  const FixedCase cases[] = {
      {Calc::HPF_6dBSlope, 1000, 0, 1000, -3.0103, 1e-4},
      {Calc::HPF_12dBSlope, 1000, 0, 1000, 20 * std::log10(FixedEq::kQ2ndOrder), 1e-9},
      {Calc::HPF_18dBSlope, 1000, 0, 1000, -3.0103, 1e-4},
      {Calc::LPF_6dBSlope, 1000, 0, 1000, -3.0103, 1e-4},
      {Calc::LPF_12dBSlope, 1000, 0, 1000, 20 * std::log10(FixedEq::kQ2ndOrder), 1e-9},
      {Calc::BandPass, 1000, 5, 1000, 0, 1e-9},
      {Calc::HPF_12dBSlope, 10, 0, 15, 20 * std::log10(FixedEq::kQ2ndOrder), 1e-9},  // F >= 15
  };
  for (const FixedCase& c : cases) {
    for (int musical = Calc::Precise; musical <= Calc::Legacy; ++musical) {
      SCOPED_TRACE(testing::Message() << "type " << c.type << " musical " << musical);
      calc.setMusicalType(static_cast<Calc::MusicalType>(musical));
      setBand(Calc::Band5, c.type, c.f, c.g, 1);
      EXPECT_NEAR(levelAt(Calc::Band5, c.at), c.level, c.tolerance);
    }
  }
}

TEST_F(EqGraph, MusicalTypesSelectTheProportionalQBellAndTheVariableShelves) {
  for (int shape = Calc::Precise; shape <= Calc::Smooth; ++shape) {
    SCOPED_TRACE(shape);
    calc.setMusicalType(static_cast<Calc::MusicalType>(shape));
    setBand(Calc::Band1, Calc::PEQ, 1000, -12, 2);
    EXPECT_NEAR(levelAt(Calc::Band1, 1000), -12, 1e-6);
    setBand(Calc::Band1, Calc::PEQ, 1000, 0, 2);
    // With a gain of 0 the bell must be exactly flat even away from its centre, so no tolerance is
    // given.
    EXPECT_EQ(levelAt(Calc::Band1, 300), 0);
    setBand(Calc::Band1, Calc::LowShelf, 1000, 12, 1);
    // Far below the 1000 Hz corner the low shelf has all but reached its full gain; the tolerance
    // covers what is left of the slope. The high shelf is read at the other end for the same
    // reason.
    EXPECT_NEAR(levelAt(Calc::Band1, 20), 12, 0.1);
    setBand(Calc::Band1, Calc::HighShelf, 1000, 12, 1);
    EXPECT_NEAR(levelAt(Calc::Band1, 20000), 12, 0.1);
  }
}

struct SlopeCase {
  double q, qp;
};

TEST_F(EqGraph, MusicalShelvesTakeTheirSlopeFromQ) {
  // Pairs of band Q and the slope the shelf design receives for it. A Q of 1 is the neutral slope
  // 0, smaller ones go negative and larger ones positive. The outer rows show the limits: 0.01
  // gives the same -0.3 as 0.1, and 40 the same 1.0 as 10.
  const SlopeCase cases[] = {{0.01, -0.3}, {0.1, -0.3}, {0.3, -0.2}, {0.5, -0.1}, {1, 0.0},
                             {2, 0.2},     {5, 0.5},    {10, 1.0},   {40, 1.0}};
  calc.setMusicalType(Calc::Precise);
  for (const SlopeCase& c : cases) {
    SCOPED_TRACE(c.q);
    setBand(Calc::Band4, Calc::LowShelf, 400, 9, c.q);
    FilterCoef expected;
    // ASSERT is needed because the expected coefficients are not usable unless the design
    // succeeds.
    ASSERT_EQ(VariQShelf::setCoef(0, VariQShelf::kLowShelf, 400, 9, c.qp, 96000, &expected),
              MusicalEq::kSuccess);
    for (double f : {30.0, 400.0, 2000.0}) {
      EXPECT_NEAR(levelAt(Calc::Band4, f), sectionLevel(expected, f, 96000), 1e-9);
    }
  }
}

TEST_F(EqGraph, SamplingRateSelectsTheDesignRateAndUnknownValuesMean96kHz) {
  setBand(Calc::Band1, Calc::HPF_12dBSlope, 5000, 0, 1);
  const double at96k = levelAt(Calc::Band1, 15000);
  calc.setSamplingRate(static_cast<Calc::SamplingRate>(7));
  // Exact equality holds because an unknown rate leads to the very same design, not merely a
  // similar one.
  EXPECT_EQ(levelAt(Calc::Band1, 15000), at96k);
  calc.setSamplingRate(Calc::InvalidSamplingRate);
  EXPECT_EQ(levelAt(Calc::Band1, 15000), at96k);
  // The band is not set again: its stored parameters must be designed anew for the new rate. 15
  // kHz is well above the corner and near half of 44.1 kHz, where designs for the two rates differ
  // clearly.
  calc.setSamplingRate(Calc::Rate44100Hz);
  const double k = FixedEq::prewarp(5000, 44100);
  EXPECT_NEAR(levelAt(Calc::Band1, 15000),
              sectionLevel(FixedEq::highPass2(k, FixedEq::kQ2ndOrder), 15000, 44100), 1e-12);
  EXPECT_NE(levelAt(Calc::Band1, 15000), at96k);
}

// The four-band editors take bands 2 and 3's type from a device value, so any number can arrive.
TEST_F(EqGraph, BandOnWithoutADesignAddsNothing) {
  for (int type : {int(Calc::FilterNone), int(Calc::NumberOfFilterTypes), -1, 42}) {
    SCOPED_TRACE(type);
    // The setters accept these types, as the assertions in setBand require; only the curve treats
    // them as having no filter.
    setBand(Calc::Band2, static_cast<Calc::FilterType>(type), 1000, 6, 1);
    for (double g : gains(calc.generateGraphPath(Calc::Band2))) EXPECT_EQ(g, 0);
  }
  Calc fresh;  // every band starts as FilterNone
  fresh.setBandOnOff(Calc::Band7, true);
  EXPECT_EQ(fresh.generateGainList(Calc::Band7, {20, 1000, 20000}), QList<double>({0, 0, 0}));
}

TEST_F(EqGraph, MusicalDesignThatFailsPassesThrough) {
  calc.setMusicalType(Calc::Smooth);
  calc.setSamplingRate(Calc::Rate44100Hz);
  setBand(Calc::Band3, Calc::PEQ, 30000, 6, 1);  // at or above half the sampling rate
  EXPECT_EQ(calc.generateGainList(Calc::Band3, {20, 1000, 20000}), QList<double>({0, 0, 0}));
  calc.setMusicalType(Calc::Aggressive);
  setBand(Calc::Band3, Calc::LowShelf, 1000, 40, 1);  // beyond what the shelf can derive a Q for
  EXPECT_EQ(calc.generateGainList(Calc::Band3, {20, 1000, 20000}), QList<double>({0, 0, 0}));
}

TEST_F(EqGraph, EveryFilterTypeOverItsParameterGridGivesFiniteLevels) {
  // Frequencies off the 64-point grid, so that no notch lands exactly on a grid frequency.
  const double fs[] = {15, 31.7, 440, 3150, 19000};
  // Includes 0 and a value just below it, where a design that divides by the gain or takes its
  // logarithm would break down.
  const double gs[] = {-20, -12, -3, -0.0005, 0, 0.5, 6, 12, 20};
  const double qs[] = {0.1, 0.5, 1, 4, 10};
  const QList<double> freqs = calc.generateFrequencyList(64);
  for (int type = Calc::PEQ; type < Calc::NumberOfFilterTypes; ++type) {
    for (int musical = Calc::Precise; musical <= Calc::Legacy; ++musical) {
      calc.setMusicalType(static_cast<Calc::MusicalType>(musical));
      for (int rate = Calc::Rate44100Hz; rate <= Calc::Rate96000Hz; ++rate) {
        calc.setSamplingRate(static_cast<Calc::SamplingRate>(rate));
        for (double f : fs) {
          for (double g : gs) {
            for (double q : qs) {
              setBand(Calc::Band1, static_cast<Calc::FilterType>(type), f, g, q);
              const QList<double> levels = calc.generateGainList(Calc::Band1, freqs);
              for (qsizetype i = 0; i < levels.size(); ++i) {
                // ASSERT stops at the first bad level, since one faulty design could otherwise
                // fail for each of the 64 frequencies and bury the useful message.
                ASSERT_TRUE(std::isfinite(levels[i]))
                    << "type " << type << " musical " << musical << " rate " << rate << " F " << f
                    << " G " << g << " Q " << q << " at " << freqs[i] << " Hz: " << levels[i];
              }
            }
          }
        }
      }
    }
  }
}

TEST_F(EqGraph, AllBandsCurveIsTheSumOfTheBandCurves) {
  // The fixed seed makes a failing trial come up again on the next run, where the trace names it.
  std::mt19937 random(20261218);
  // Both ends of the distribution are included, so FilterNone is drawn as well and bands that are
  // on without a filter take part in the sum.
  std::uniform_int_distribution<int> type(Calc::PEQ, Calc::FilterNone);
  std::uniform_int_distribution<int> musical(Calc::Precise, Calc::Legacy);
  // Drawing the logarithm spreads the frequencies evenly over the octaves; drawing the frequency
  // itself would leave few of them in the bass.
  std::uniform_real_distribution<double> logF(std::log(20.0), std::log(20000.0));
  std::uniform_real_distribution<double> gain(-18, 18);
  std::uniform_real_distribution<double> q(0.1, 10);
  std::bernoulli_distribution on(0.7);
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(trial);
    calc.setMusicalType(static_cast<Calc::MusicalType>(musical(random)));
    for (int band = Calc::Band1; band <= Calc::Band10; ++band) {
      const auto id = static_cast<Calc::BandID>(band);
      setBand(id, static_cast<Calc::FilterType>(type(random)), std::exp(logF(random)), gain(random),
              q(random));
      // Must follow setBand, which has just switched the band on.
      calc.setBandOnOff(id, on(random));
    }
    std::vector<double> sum(700, 0.0);
    for (int band = Calc::Band1; band <= Calc::Band10; ++band) {
      const std::vector<double> levels =
          gains(calc.generateGraphPath(static_cast<Calc::BandID>(band)));
      // Bands that are off also return a full flat path, so they add zeros and need no special
      // case.
      ASSERT_EQ(levels.size(), sum.size());
      for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += levels[i];
    }
    const std::vector<double> all = gains(calc.generateGraphPath(Calc::BandAll));
    ASSERT_EQ(all.size(), sum.size());
    for (std::size_t i = 0; i < sum.size(); ++i) {
      // The tolerance grows with the level but never falls below 1e-9: a sum of -60 dB allows
      // 6e-8, a sum of 0.3 dB still 1e-9.
      EXPECT_NEAR(all[i], sum[i], 1e-9 * std::max(1.0, std::fabs(sum[i])));
    }
  }
}

TEST_F(EqGraph, PathFollowsTheXMapWhenTheRangeIsNotTheAudioBand) {
  calc.setProperty("freqMin", 100);
  calc.setProperty("freqMax", 10000);
  const QVariantList path = calc.generateGraphPath(Calc::BandAll);
  ASSERT_EQ(path.size(), 700);
  // The path still runs from 20 Hz to 20 kHz, so both ends fall off the canvas. With 100 Hz to 10
  // kHz on a logarithmic axis of 699 pixels, 20 Hz lies at about -244 and 20 kHz at about 804.
  EXPECT_NEAR(path.first().toPointF().x(), calc.canvasXFromFreq(20), 1e-9);
  EXPECT_LT(path.first().toPointF().x(), 0);
  EXPECT_GT(path.last().toPointF().x(), 699);
}

}  // namespace
