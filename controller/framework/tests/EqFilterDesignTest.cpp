/*
 * Designs equalizer sections and checks the level in decibels that their coefficients give at
 * chosen frequencies, with 96 kHz as the usual rate. Small helpers turn parameters into a
 * FilterCoef, sectionLevel evaluates that record at one frequency, and tables of cases hold the
 * expected levels. The bell and shelf designs also return a status and have to leave the record
 * alone when they fail. Parameter checks, Nyquist gain and curve interpolation are tested
 * directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FixedEq.h"
#include "LegacyEq.h"
#include "MusicalEq.h"
#include "PropQBell.h"
#include "SectionLevel.h"
#include "VariQShelf.h"

namespace {

constexpr uint32_t kOk = MusicalEq::kSuccess;
constexpr uint32_t kFail = MusicalEq::kFailure;

// calcLegacyCoef takes its arguments in another order: rate, type, Q, gain, then frequency.
FilterCoef legacy(unsigned type, double f, double gain, double q = 1, int fs = 96000) {
  FilterCoef c;
  calcLegacyCoef(c, fs, type, q, gain, f);
  return c;
}

// ASSERT needs a function returning void, so EXPECT is used; after a failure the record is still
// returned to the caller.
FilterCoef bell(uint8_t shape, double f, double gain, double q, double fs = 96000) {
  FilterCoef c;
  EXPECT_EQ(PropQBell::setCoef(shape, f, gain, q, fs, &c), kOk);
  return c;
}

// Shape and type are both uint8_t, so swapping them compiles silently. In the cases below type 1
// is the low shelf and type 2 the high shelf.
FilterCoef shelf(uint8_t shape, uint8_t type, double f, double gain, double qp, double fs = 96000) {
  FilterCoef c;
  EXPECT_EQ(VariQShelf::setCoef(shape, type, f, gain, qp, fs, &c), kOk);
  return c;
}

// With b0 at 1 and the rest at 0 the output equals the input. The comparison is exact, so merely
// coming close to 0 dB does not count.
bool isThru(const FilterCoef& c) {
  return c.b0 == 1 && c.b1 == 0 && c.b2 == 0 && c.a1 == 0 && c.a2 == 0;
}

// A plain function pointer accepts just lambdas without captures, so each row spells out its own
// parameters.
struct LevelCase {
  const char* name;
  FilterCoef (*design)();
  double f, level, tolerance;
};

// The level checks the curves are known by; fs 96 kHz throughout.
TEST(EqFilterDesign, LevelsAtNamedFrequencies) {
  // A second-order high-pass or low-pass has a magnitude equal to its Q at the corner, so the
  // level there is 20 log10 Q. A Q of 0.5, for example, would give -6.02 dB.
  const double hp12AtF = 20 * std::log10(FixedEq::kQ2ndOrder);
  // The first-order filters expect 20 log10(1 / sqrt 2) = -3.0103 dB at the corner. A tolerance of
  // 0 demands an exact result. 47999 Hz lies just below the Nyquist frequency.
  const LevelCase cases[] = {
      {"legacy peak +6", [] { return legacy(kLegacyPeaking, 1000, 6); }, 1000, 6.0, 1e-9},
      {"legacy peak +6", [] { return legacy(kLegacyPeaking, 1000, 6); }, 20, 0.005, 5e-4},
      {"legacy peak -6", [] { return legacy(kLegacyPeaking, 1000, -6); }, 1000, -6.0, 1e-9},
      {"legacy low shelf +6", [] { return legacy(kLegacyLowShelf, 100, 6); }, 20, 5.83, 0.005},
      {"legacy low shelf +6", [] { return legacy(kLegacyLowShelf, 100, 6); }, 100, 3.51, 0.005},
      {"legacy low shelf +6", [] { return legacy(kLegacyLowShelf, 100, 6); }, 20000, 0, 0.005},
      {"legacy low shelf -6", [] { return legacy(kLegacyLowShelf, 100, -6); }, 20, -5.83, 0.005},
      {"legacy high shelf +6", [] { return legacy(kLegacyHighShelf, 10000, 6); }, 20, 0, 0.005},
      {"legacy high shelf +6", [] { return legacy(kLegacyHighShelf, 10000, 6); }, 47999, 6, 1e-3},
      {"legacy 0 dB", [] { return legacy(kLegacyPeaking, 1000, 0); }, 1000, 0, 0},
      {"HPF 12 dB",
       [] { return FixedEq::highPass2(FixedEq::prewarp(1000, 96000), FixedEq::kQ2ndOrder); }, 1000,
       hp12AtF, 1e-9},
      {"HPF 6 dB", [] { return FixedEq::highPass1(FixedEq::prewarp(1000, 96000)); }, 1000, -3.0103,
       1e-4},
      {"LPF 6 dB", [] { return FixedEq::lowPass1(FixedEq::prewarp(1000, 96000)); }, 1000, -3.0103,
       1e-4},
      {"LPF 12 dB",
       [] { return FixedEq::lowPass2(FixedEq::prewarp(1000, 96000), FixedEq::kQ2ndOrder); }, 1000,
       hp12AtF, 1e-9},
      {"band-pass", [] { return FixedEq::bandPass(FixedEq::prewarp(1000, 96000), 2, 6); }, 1000, 0,
       1e-9},
      {"band-pass sign only", [] { return FixedEq::bandPass(FixedEq::prewarp(1000, 96000), 2, 0); },
       1000, 0, 1e-9},
      {"bell precise +12", [] { return bell(0, 1000, 12, 1); }, 1000, 12, 1e-6},
      {"bell aggressive +12", [] { return bell(1, 1000, 12, 1); }, 1000, 12, 1e-6},
      {"bell smooth +12", [] { return bell(2, 1000, 12, 1); }, 1000, 12, 1e-6},
      {"bell precise -12", [] { return bell(0, 1000, -12, 1); }, 1000, -12, 1e-6},
      {"bell aggressive -12", [] { return bell(1, 1000, -12, 1); }, 1000, -12, 1e-6},
      {"bell smooth -12", [] { return bell(2, 1000, -12, 1); }, 1000, -12, 1e-6},
      {"vari low shelf +12", [] { return shelf(0, 1, 1000, 12, 0.1); }, 20, 12, 0.1},
      {"vari low shelf +12", [] { return shelf(0, 1, 1000, 12, 0.1); }, 20000, 0, 0.1},
      {"vari high shelf +12", [] { return shelf(0, 2, 1000, 12, 0.1); }, 20, 0, 0.1},
      {"vari high shelf +12", [] { return shelf(0, 2, 1000, 12, 0.1); }, 20000, 12, 0.1},
      {"vari low shelf -12", [] { return shelf(1, 1, 1000, -12, 0); }, 20, -12, 0.1},
      {"vari high shelf -12", [] { return shelf(2, 2, 1000, -12, 0); }, 20000, -12, 0.1},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " at " << c.f << " Hz");
    EXPECT_NEAR(sectionLevel(c.design(), c.f, 96000), c.level, c.tolerance);
  }
}

TEST(EqFilterDesign, NotchFallsTowardsMinusInfinityAtItsFrequency) {
  const FilterCoef notch = FixedEq::bandPass(FixedEq::prewarp(1000, 96000), 2, -3);
  // A comparison with NaN is false, so EXPECT_LT fails for NaN but passes for minus infinity or
  // for a tiny rounding remainder.
  EXPECT_LT(sectionLevel(notch, 1000, 96000), -100) << "never NaN";
  EXPECT_LT(sectionLevel(notch, 1000.01, 96000), -60);
  EXPECT_NEAR(sectionLevel(notch, 20, 96000), 0, 0.01);
}

TEST(EqFilterDesign, LegacyDesignsClampTheirInputs) {
  // Frequency 5, Q 0.01 and rate 8000 lie below the lower limits, so they have to give exactly the
  // same design as 15, 0.1 and 44100.
  const FilterCoef low = legacy(kLegacyPeaking, 5, 6, 0.01, 8000);
  const FilterCoef clamped = legacy(kLegacyPeaking, 15, 6, 0.1, 44100);
  EXPECT_EQ(low.b0, clamped.b0);
  EXPECT_EQ(low.a2, clamped.a2);
  EXPECT_NEAR(sectionLevel(clamped, 15, 44100), 6, 1e-9);
  EXPECT_TRUE(isThru(legacy(kLegacyPeaking, 1000, 0)));
  EXPECT_TRUE(isThru(legacy(3, 1000, 6))) << "a type without a design passes through";
}

TEST(EqFilterDesign, LegacyExponentialMatchesTheLibraryAcrossTheGainRange) {
  // Steps of 0.25 are exact in binary, so the loop ends precisely on 40 dB, where V = 10^(40/20) =
  // 100, or e^4.605.
  for (double gain = 0.25; gain <= 40; gain += 0.25) {
    // The peak of a legacy bell is exactly its V, so this compares the custom e^x.
    EXPECT_NEAR(sectionLevel(legacy(kLegacyPeaking, 1000, gain), 1000, 96000), gain, 1e-9);
  }
}

TEST(EqFilterDesign, MusicalDesignsPassThroughNearZeroGain) {
  for (double gain : {0.0, 0.0009, -0.0009}) {
    // Starting from 2 in each field, isThru can hold just when the design wrote the values. The
    // refill below keeps the bell's result from standing in for the shelf's.
    FilterCoef c{2, 2, 2, 2, 2};
    EXPECT_EQ(PropQBell::setCoef(0, 1000, gain, 1, 96000, &c), kOk);
    EXPECT_TRUE(isThru(c));
    c = {2, 2, 2, 2, 2};
    EXPECT_EQ(VariQShelf::setCoef(1, 2, 1000, gain, 0, 96000, &c), kOk);
    EXPECT_TRUE(isThru(c));
  }
}

struct FailCase {
  const char* name;
  uint32_t (*design)(FilterCoef*);
};

// A failed design keeps the old coefficients, so a caller can go on with its previous filter. The
// Nyquist frequency, 96000 / 2 = 48000 Hz, is already too high.
TEST(EqFilterDesign, FailedMusicalDesignsLeaveTheRecordUntouched) {
  const FailCase cases[] = {
      {"bell shape 3", [](FilterCoef* c) { return PropQBell::setCoef(3, 1000, 6, 1, 96000, c); }},
      {"bell at Nyquist",
       [](FilterCoef* c) { return PropQBell::setCoef(0, 48000, 6, 1, 96000, c); }},
      {"bell fs 32000", [](FilterCoef* c) { return PropQBell::setCoef(0, 1000, 6, 1, 32000, c); }},
      {"bell Q 0.001",
       [](FilterCoef* c) { return PropQBell::setCoef(0, 1000, 6, 0.001, 96000, c); }},
      {"bell F 0", [](FilterCoef* c) { return PropQBell::setCoef(0, 0, 6, 1, 96000, c); }},
      {"shelf type 0",
       [](FilterCoef* c) { return VariQShelf::setCoef(0, 0, 1000, 6, 0, 96000, c); }},
      {"shelf type 3",
       [](FilterCoef* c) { return VariQShelf::setCoef(0, 3, 1000, 6, 0, 96000, c); }},
      {"shelf shape 3",
       [](FilterCoef* c) { return VariQShelf::setCoef(3, 1, 1000, 6, 0, 96000, c); }},
      {"shelf slope 1.5",
       [](FilterCoef* c) { return VariQShelf::setCoef(0, 1, 1000, 6, 1.5, 96000, c); }},
      {"shelf slope -0.4",
       [](FilterCoef* c) { return VariQShelf::setCoef(0, 1, 1000, 6, -0.4, 96000, c); }},
      {"shelf F 0", [](FilterCoef* c) { return VariQShelf::setCoef(0, 1, 0, 6, 0, 96000, c); }},
      {"shelf fs 0", [](FilterCoef* c) { return VariQShelf::setCoef(0, 1, 1000, 6, 0, 0, c); }},
      {"shelf +40 dB",
       [](FilterCoef* c) { return VariQShelf::setCoef(1, 1, 1000, 40, 0, 96000, c); }},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Five different values, none of them 0 or 1, reveal a partial write, a swapped field or a
    // pass-through record.
    FilterCoef record{7, 6, 5, 4, 3};
    EXPECT_EQ(c.design(&record), kFail);
    EXPECT_EQ(record.b0, 7);
    EXPECT_EQ(record.b1, 6);
    EXPECT_EQ(record.b2, 5);
    EXPECT_EQ(record.a1, 4);
    EXPECT_EQ(record.a2, 3);
  }
  // The type is spelled out because nullptr gives the compiler nothing to deduce it from.
  EXPECT_EQ(PropQBell::setCoef<double>(0, 1000, 6, 1, 96000, nullptr), kFail);
  EXPECT_EQ(VariQShelf::setCoef<double>(0, 1, 1000, 6, 0, 96000, nullptr), kFail);
}

TEST(EqFilterDesign, MusicalDesignsAlsoFillSinglePrecisionRecords) {
  MusicalEq::FilterCoefT<float> single;
  // The double design is the reference. EXPECT_FLOAT_EQ allows four units in the last place, so a
  // float record may differ by rounding alone.
  const FilterCoef full = bell(1, 1000, 9, 2);
  ASSERT_EQ(PropQBell::setCoef(1, 1000, 9, 2, 96000, &single), kOk);
  EXPECT_FLOAT_EQ(single.b0, static_cast<float>(full.b0));
  EXPECT_FLOAT_EQ(single.a2, static_cast<float>(full.a2));
  ASSERT_EQ(VariQShelf::setCoef(0, 1, 200, 6, 0.5, 96000, &single), kOk);
  EXPECT_FLOAT_EQ(single.b1, static_cast<float>(shelf(0, 1, 200, 6, 0.5).b1));
}

// A shape above 2 yields a null pointer, so a caller has to test the result before indexing it.
TEST(EqFilterDesign, InternalParameterRowsExistForTheThreeShapesOnly) {
  EXPECT_EQ(PropQBell::getInternalParams(1)->gRef, 18.0);
  EXPECT_EQ(PropQBell::getInternalParams(3), nullptr);
  EXPECT_EQ(VariQShelf::getLoShelfInternalParams(1)[0], 2.6);
  EXPECT_EQ(VariQShelf::getLoShelfInternalParams(1)[21], 1.35);
  EXPECT_EQ(VariQShelf::getHiShelfInternalParams(1)[10], 1.62);
  EXPECT_EQ(VariQShelf::getHiShelfInternalParams(2)[5], 0.0);
  EXPECT_EQ(VariQShelf::getLoShelfInternalParams(3), nullptr);
  EXPECT_EQ(VariQShelf::getHiShelfInternalParams(255), nullptr);
}

struct NyquistCase {
  double f, gain, q, fs, expected, tolerance;
};

TEST(EqFilterDesign, NyquistGainOfThePeakingPrototype) {
  // For 24000 Hz, 6 dB and Q 0.5, u = 96000 / 48000 = 2 and V = 1.995. The numerator is |-3 +
  // 7.98j| = 8.53, the denominator |-3 + 4j| = 5, and 20 log10(8.53 / 5) = 4.64 dB. A cut mirrors
  // the boost: putting V = 0.501 into the formula would give -2.83 dB instead. A rate, frequency
  // or Q of 0 gives 0 dB.
  const NyquistCase cases[] = {
      {48000, 12, 1, 96000, 12, 1e-12},  // a peak centred at the Nyquist frequency
      {48000, -12, 1, 96000, -12, 1e-12},
      // |H(ju)| of (s^2 + s V / Q + 1) / (s^2 + s / Q + 1) at u = fs / 2F, worked by hand
      {1000, 12, 1, 96000, 0.02791, 1e-5},
      {24000, 6, 0.5, 96000, 4.6358, 1e-4},
      {24000, -6, 0.5, 96000, -4.6358, 1e-4},
      {1000, 12, 1, 0, 0, 0},
      {0, 12, 1, 96000, 0, 0},
      {1000, 12, 0, 96000, 0, 0},
  };
  for (const NyquistCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.f << " Hz " << c.gain << " dB Q " << c.q);
    EXPECT_NEAR(MusicalEq::calcNyquistGain(c.f, c.gain, c.q, c.fs), c.expected, c.tolerance);
  }
}

struct InterpolationCase {
  double x, expected, tolerance;
};

TEST(EqFilterDesign, LogCurveInterpolationBlendsOverTheDecades) {
  // At 1000 the position is log10(50) / 3 = 0.566. A straight blend would give 1.68 - 0.68 * 0.566
  // = 1.295, but 1.256 is expected, so the curve is S-shaped, while still passing halfway at the
  // geometric mean. Outside 20 to 20000 the end values hold exactly, even for 0, which has no
  // logarithm.
  const InterpolationCase cases[] = {
      {1000, 1.256, 5e-4}, {std::sqrt(20.0 * 20000.0), 1.34, 1e-9},  // the midpoint
      {20, 1.68, 0},       {10, 1.68, 0},
      {20000, 1.0, 0},     {40000, 1.0, 0},
      {0, 1.68, 0},
  };
  for (const InterpolationCase& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_NEAR(MusicalEq::interpolateLogCurve(c.x, 20, 20000, 1.68, 1.0), c.expected, c.tolerance);
  }
  double previous = 1.68;
  for (double x = 20; x <= 20000; x *= 1.1) {
    const double y = MusicalEq::interpolateLogCurve(x, 20, 20000, 1.68, 1.0);
    EXPECT_LE(y, previous + 1e-12) << "monotonic at " << x;
    previous = y;
  }
  // Equal ends leave no logarithmic distance to divide by, so the first value is returned.
  EXPECT_EQ(MusicalEq::interpolateLogCurve(1000, 20, 20, 1.68, 1.0), 1.68);
  EXPECT_EQ(MusicalEq::interpolateLogCurve(1000, 20, 20000, 1.0, 1.0), 1.0);
}

struct CheckCase {
  const char* name;
  uint32_t (*check)(double);
  double value;
  uint32_t expected;
};

TEST(EqFilterDesign, ParameterChecks) {
  const CheckCase cases[] = {
      {"zero div 1e-16", MusicalEq::checkZeroDiv, 1e-16, kFail},
      {"zero div -1e-16", MusicalEq::checkZeroDiv, -1e-16, kFail},
      {"zero div 1e-14", MusicalEq::checkZeroDiv, 1e-14, kOk},
      {"Fa 0", MusicalEq::checkFa, 0, kFail},
      {"Fa 1", MusicalEq::checkFa, 1, kOk},
      {"Fs -1", MusicalEq::checkFs, -1, kFail},
      {"Fs 48000", MusicalEq::checkFs, 48000, kOk},
      {"Qf 0", MusicalEq::checkQf, 0, kFail},
      {"Qf 0.01", MusicalEq::checkQf, 0.01, kOk},
      {"Orfanidis fs 44099", MusicalEq::checkFsOrfanidis, 44099, kFail},
      {"Orfanidis fs 44100", MusicalEq::checkFsOrfanidis, 44100, kOk},
      {"Orfanidis Q 0.0099", MusicalEq::checkQfOrfanidis, 0.0099, kFail},
      {"Orfanidis Q 0.01", MusicalEq::checkQfOrfanidis, 0.01, kOk},
      {"Qp 1.01", MusicalEq::checkQp, 1.01, kFail},
      {"Qp 1", MusicalEq::checkQp, 1, kOk},
      {"Qp -0.3", MusicalEq::checkQp, -0.3, kOk},
      {"Qp -0.31", MusicalEq::checkQp, -0.31, kFail},
  };
  for (const CheckCase& c : cases) EXPECT_EQ(c.check(c.value), c.expected) << c.name;

  // The threshold itself is outside: 0.001 dB already counts as a gain.
  EXPECT_TRUE(MusicalEq::check0dB(0.0009));
  EXPECT_TRUE(MusicalEq::check0dB(-0.0009));
  EXPECT_FALSE(MusicalEq::check0dB(0.001));
  EXPECT_FALSE(MusicalEq::check0dB(-0.001));
  for (uint8_t type : {0, 3, 255}) EXPECT_EQ(MusicalEq::checkShelfShape(type), kFail);
  for (uint8_t type : {1, 2}) EXPECT_EQ(MusicalEq::checkShelfShape(type), kOk);
  // Both checks need the same signature, or the braced list could not deduce its type. Zero and
  // the Nyquist frequency itself are excluded.
  for (auto check : {MusicalEq::checkFc, MusicalEq::checkF0}) {
    EXPECT_EQ(check(0, 96000), kFail);
    EXPECT_EQ(check(47999, 96000), kOk);
    EXPECT_EQ(check(48000, 96000), kFail);
  }
  EXPECT_EQ(MusicalEq::checkCoefBuf<double>(nullptr), kFail);
  EXPECT_EQ(MusicalEq::setCoefThru<double>(nullptr), kFail);
  FilterCoef c{3, 3, 3, 3, 3};
  EXPECT_EQ(MusicalEq::setCoefThru(&c), kOk);
  EXPECT_TRUE(isThru(c));
}

}  // namespace
