/*
 * Computes EQ response curves from stored band settings. The setters only record values; a path
 * request builds a frequency grid, designs one or two filter sections for each band involved, adds
 * their levels in dB and maps the result to canvas points. The sampling rate and musical type are
 * shared by all bands, so changing either affects every later curve that uses them. No setter for
 * a band, the rate or the musical type emits a signal, so the caller has to ask for a new path
 * after a change.
 */
#include "VXEQGraphCalc.h"

#include <QPointF>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "FixedEq.h"
#include "LegacyEq.h"
#include "PropQBell.h"
#include "SectionLevel.h"
#include "VariQShelf.h"

namespace {

constexpr int kSamplingRates[] = {44100, 48000, 88200, 96000};

// Translates the SamplingRate number, which is an index into the table and not a rate in Hz.
// Numbers outside the table fall back to 96000, so the designs never see a zero or negative rate.
int samplingRateHz(int samplingRate) {
  return samplingRate >= 0 && samplingRate < static_cast<int>(std::size(kSamplingRates))
             ? kSamplingRates[samplingRate]
             : 96000;
}

// The musical shelves take a slope parameter from -0.3 to 1 in place of Q.
double shelfSlopeFromQ(double q) {
  // The clamp keeps the result within -0.3 to 1, and the three pieces join without a jump: Q 0.1
  // gives -0.3, Q 0.5 gives -0.1 from either side, Q 2 gives 0.2 from either side and Q 10 gives
  // 1.
  const double qc = std::min(std::max(q, 0.1), 10.0);
  if (qc <= 0.5) return (10 * qc - 1) * 0.5 * 0.1 - 0.3;
  if (qc <= 2) return (2 * qc - 1) * 0.1 - 0.1;
  return qc / 10;
}

// The cascade that makes up one band. Only the first count sections are evaluated, so a design
// that fills the second one must also set count to 2.
struct BandSections {
  FilterCoef section[2];
  int count = 1;
};

// Every section starts as pass-through, so a musical design that refuses its parameters, and a
// type without a design (FilterNone or any other number), add 0 dB instead of an undefined level.
BandSections designBand(int type, int musicalType, int fs, double f, double g, double q) {
  BandSections out;
  for (FilterCoef& section : out.section) MusicalEq::setCoefThru(&section);
  FilterCoef& first = out.section[0];
  // Legacy and any number outside the enum take the Legacy designs. shape is meaningful only when
  // this is true, as the cast to eight bits could otherwise turn a stray number into a valid
  // shape.
  const bool musical =
      musicalType >= VXEQGraphCalc::Precise && musicalType <= VXEQGraphCalc::Smooth;
  const auto shape = static_cast<uint8_t>(musicalType);
  const double k = FixedEq::prewarp(f, fs);
  switch (type) {
    case VXEQGraphCalc::PEQ:
      if (!musical) {
        calcLegacyCoef(first, fs, kLegacyPeaking, q, g, f);
      } else if (g != 0) {
        // The musical designs get the same lower limits of 15 Hz and 0.1 that the Legacy ones
        // apply themselves, so switching the type keeps very low settings drawable.
        PropQBell::setCoef(shape, std::max(f, 15.0), g, std::max(q, 0.1), fs, &first);
      }
      break;
    case VXEQGraphCalc::LowShelf:
    case VXEQGraphCalc::HighShelf: {
      const bool low = type == VXEQGraphCalc::LowShelf;
      if (!musical) {
        calcLegacyCoef(first, fs, low ? kLegacyLowShelf : kLegacyHighShelf, q, g, f);
      } else if (g != 0) {
        VariQShelf::setCoef(shape, low ? VariQShelf::kLowShelf : VariQShelf::kHighShelf,
                            std::max(f, 15.0), g, shelfSlopeFromQ(q), fs, &first);
      }
      break;
    }
    case VXEQGraphCalc::BandPass:
      first = FixedEq::bandPass(k, q, g);
      break;
    case VXEQGraphCalc::HPF_6dBSlope:
      first = FixedEq::highPass1(k);
      break;
    case VXEQGraphCalc::HPF_12dBSlope:
      first = FixedEq::highPass2(k, FixedEq::kQ2ndOrder);
      break;
    case VXEQGraphCalc::HPF_18dBSlope:
      // A first-order and a second-order section together give 6 + 12 = 18 dB per octave. The
      // assignment replaces the whole record, including the pass-through defaults.
      out = {{FixedEq::highPass1(k), FixedEq::highPass2(k, 1.0)}, 2};
      break;
    case VXEQGraphCalc::HPF_24dBSlope:
      out = {{FixedEq::highPass2(k, FixedEq::kQ4thOrderA),
              FixedEq::highPass2(k, FixedEq::kQ4thOrderB)},
             2};
      break;
    case VXEQGraphCalc::LPF_6dBSlope:
      first = FixedEq::lowPass1(k);
      break;
    case VXEQGraphCalc::LPF_12dBSlope:
      first = FixedEq::lowPass2(k, FixedEq::kQ2ndOrder);
      break;
    default:
      break;
  }
  return out;
}

}  // namespace

VXEQGraphCalc::VXEQGraphCalc(QObject* parent) : VXGraphCalc(parent) {
  // Each band gets an entry in all three tables. Being off and of type FilterNone, a band stays at
  // 0 dB until it has both a type and its switch set; the 20 dB gain has no effect before that.
  for (int band = Band1; band <= Band10; ++band) {
    bandIds_.append(band);
    bandOnOff_.insert(band, false);
    bandFilterType_.insert(band, FilterNone);
    bandFilterParams_.insert(band, {{F, 100.0}, {G, 20.0}, {Q, 1.0}});
  }
  bandOnOff_.insert(BandAll, false);
  setXMapType(Logarithmic);
  setYMapType(Linear);
}

QVariantList VXEQGraphCalc::xScaleLines(QVariant interval, bool dispMinus, bool dispPlus,
                                        bool useUnitPrefix) const {
  return VXGraphCalc::xScaleLines(interval, dispMinus, dispPlus, useUnitPrefix);
}

QVariantList VXEQGraphCalc::yScaleLines(QVariant interval, bool dispMinus, bool dispPlus,
                                        bool useUnitPrefix) const {
  return VXGraphCalc::yScaleLines(interval, dispMinus, dispPlus, useUnitPrefix);
}

double VXEQGraphCalc::canvasXFromFreq(double freq) const {
  return canvasXFromGraphXVal(freq);
}
double VXEQGraphCalc::canvasYFromGain(double gain) const {
  return canvasYFromGraphYVal(gain);
}
double VXEQGraphCalc::freqFromCanvasX(double canvasX) const {
  return graphXValFromCanvasX(canvasX);
}
double VXEQGraphCalc::gainFromCanvasY(double canvasY) const {
  return graphYValFromCanvasY(canvasY);
}

bool VXEQGraphCalc::setBandOnOff(BandID bandId, bool isBandOn) {
  // BandAll is accepted here but refused by the type and parameter setters, since it has no filter
  // of its own.
  if (!isBand(bandId) && bandId != BandAll) return false;
  bandOnOff_.insert(bandId, isBandOn);
  return true;
}

bool VXEQGraphCalc::setBandFilterType(BandID bandId, FilterType filterType) {
  if (!isBand(bandId)) return false;
  bandFilterType_.insert(bandId, filterType);
  return true;
}

bool VXEQGraphCalc::setBandFilterParam(BandID bandId, ParamType paramType, double paramVal) {
  if (!isBand(bandId)) return false;
  // Changes one entry of the band's stored set in place, so the other parameters keep their
  // values.
  bandFilterParams_[bandId].insert(paramType, paramVal);
  return true;
}

void VXEQGraphCalc::setSamplingRate(SamplingRate samplingRate) {
  samplingRate_ = samplingRate;
}
void VXEQGraphCalc::setMusicalType(MusicalType musicalType) {
  musicalType_ = musicalType;
}

QList<double> VXEQGraphCalc::generateFrequencyList(int count) const {
  QList<double> freqs(std::max(count, 0), 0.0);
  if (count < 3) return freqs;
  // The step is derived in single precision, as the device editors always have.
  const float r = 1.0f / static_cast<float>(count - 1);
  // 1000 is 20000 / 20, spread over count - 1 equal ratios. With count = 4 the ratio is about 10
  // and the grid reads 20, 200, 2000, 20000.
  const double ratio = std::pow(1000.0, static_cast<double>(r));
  freqs[0] = 20;
  for (int i = 1; i < count - 1; ++i) freqs[i] = freqs[i - 1] * ratio;
  // Set directly so that rounding gathered over the repeated multiplication cannot shift the last
  // point.
  freqs[count - 1] = 20000;
  return freqs;
}

QList<double> VXEQGraphCalc::generateGainList(BandID bandId, const QList<double>& freqs) const {
  QList<double> levels(freqs.size(), 0.0);
  if (!bandOnOff_.value(bandId, false)) return levels;
  const int fs = samplingRateHz(samplingRate_);
  const QHash<int, double> params = bandFilterParams_.value(bandId);
  const BandSections sections =
      designBand(bandFilterType_.value(bandId, PEQ), musicalType_, fs, params.value(F, 0.0),
                 params.value(G, 0.0), params.value(Q, 0.0));
  // Sections in series multiply their responses, so their dB levels add. A level of minus infinity
  // from one section stays so whatever finite level the other adds.
  for (int s = 0; s < sections.count; ++s) {
    for (qsizetype i = 0; i < freqs.size(); ++i) {
      levels[i] += sectionLevel(sections.section[s], freqs[i], fs);
    }
  }
  return levels;
}

QVariantList VXEQGraphCalc::generateGraphPath(BandID bandId) const {
  if (bandId < Band1 || bandId > BandAll) return {};
  // Only the number of axis positions is used, not their values: the curve spans 20 Hz to 20 kHz
  // whatever range the axis shows, and a zoomed axis gets points beyond its ends.
  const QList<double> freqs = generateFrequencyList(static_cast<int>(plotXPositions().size()));
  QList<double> sum;
  if (bandId == BandAll) {
    // The BandAll switch is not consulted: each band's own switch decides.
    sum.resize(freqs.size(), 0.0);
    for (int band = Band1; band <= Band10; ++band) {
      const QList<double> levels = generateGainList(static_cast<BandID>(band), freqs);
      for (qsizetype i = 0; i < freqs.size(); ++i) sum[i] += levels[i];
    }
  } else {
    sum = generateGainList(bandId, freqs);
  }
  QVariantList points;
  points.reserve(freqs.size());
  for (qsizetype i = 0; i < freqs.size(); ++i) {
    points.append(QPointF(canvasXFromGraphXVal(freqs[i]), canvasYFromGraphYVal(sum[i])));
  }
  return points;
}
