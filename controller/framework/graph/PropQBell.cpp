/*
 * Designs a peaking section whose width follows the gain and whose level at half the sampling rate
 * matches the analogue curve. The shape picks the exponents that turn q into the effective qe, and
 * calcNyquistGain then gives the level to meet at the top of the band. The section is worked out
 * as a boost of the absolute gain, and a cut is obtained by inverting it at the end. Each refusal
 * returns before the record is written.
 */
#include "PropQBell.h"

#include <cmath>
#include <iterator>

namespace {

constexpr PropQBell::PropQBellParams kParams[] = {
    {0.0, 0.0, 8.0},   // Precise
    {0.7, 0.5, 18.0},  // Aggressive
    {0.8, 0.8, 9.0},   // Smooth
};

}  // namespace

const PropQBell::PropQBellParams* PropQBell::getInternalParams(uint8_t shape) {
  return shape < std::size(kParams) ? &kParams[shape] : nullptr;
}

template <typename T>
uint32_t PropQBell::setCoef(uint8_t shape, double f, double gain, double q, double fs,
                            MusicalEq::FilterCoefT<T>* coef) {
  using eqmath::dbToLinear;
  const PropQBellParams* p = getInternalParams(shape);
  if (!p) return MusicalEq::kFailure;
  // Flat gain has to leave here, since gl - 1 is a divisor below. It succeeds without f, q or fs
  // being checked.
  if (MusicalEq::check0dB(gain)) return MusicalEq::setCoefThru(coef);

  const double eG = gain >= 0 ? p->eBoost : p->eCut;
  const double eR = p->gRef >= 0 ? p->eBoost : p->eCut;
  // For Aggressive, a 24 dB boost gives 10^(6 * 0.7 / 20), about 1.62 times q, and a 6 dB boost
  // about 0.38 times. Precise has zero exponents and keeps q.
  const double qe = q * std::pow(10.0, -(std::fabs(p->gRef) - 18) * eR * 0.05) *
                    std::pow(dbToLinear(std::fabs(gain) - 18), eG);
  const double gN = MusicalEq::calcNyquistGain(f, gain, qe, fs);
  // The limit applies to qe, not to the q passed in, so a small gain can push an acceptable q
  // below it.
  if (MusicalEq::checkCoefBuf(coef) || MusicalEq::checkFsOrfanidis(fs) ||
      MusicalEq::checkQfOrfanidis(qe) || MusicalEq::checkF0(f, fs)) {
    return MusicalEq::kFailure;
  }

  const double g1 = dbToLinear(std::fabs(gN));    // Nyquist gain, linear
  const double gl = dbToLinear(std::fabs(gain));  // peak gain, linear
  if (MusicalEq::checkZeroDiv(gl - 1)) return MusicalEq::kFailure;
  // rho runs from 0 for a flat Nyquist level to 1 when that level reaches the peak gain.
  const double rho = (g1 - 1) / (gl - 1);
  const double mu = (1 - rho) * 0.3 + 1;
  if (MusicalEq::checkZeroDiv(mu)) return MusicalEq::kFailure;
  const double gl2 = gl * gl;
  const double g12 = g1 * g1;
  const double gb = std::sqrt((1 + gl2) * 0.5);  // bandwidth gain
  const double gb2 = gb * gb;
  if (MusicalEq::checkZeroDiv(gl2 - gb2) || MusicalEq::checkZeroDiv(gl2 - 1)) {
    return MusicalEq::kFailure;
  }
  // The bandwidth gain is pulled towards the peak gain as the Nyquist gain grows.
  const double gbx = rho / mu * (gl - gb) + gb;
  const double gbx2 = gbx * gbx;
  if (MusicalEq::checkZeroDiv(gbx2 - g12)) return MusicalEq::kFailure;

  const double w0 = f * eqmath::kTwoPi / fs;
  const double dw = (f / qe) * eqmath::kTwoPi / fs;
  const double tanHalf = std::tan(w0 / 2);
  const double w2 = std::sqrt((gl2 - g12) / (gl2 - 1)) * tanHalf * tanHalf;
  const double dW =
      (std::sqrt((gb2 - 1) / (gbx2 - g12)) * w2 + 1) * (dw * 0.5) * (1 - std::tan(f / fs * 1.05));
  const double cn = std::fabs(std::fabs(gbx2 - g12) * dW * dW -
                              (std::fabs(gb2 - g1) - std::sqrt((gb2 - 1) * (gbx2 - g12))) * 2 * w2);
  const double dd = (std::fabs(gl2 - g1) - std::sqrt((gl2 - g12) * (gl2 - 1))) * 2 * w2;
  const double a = std::sqrt((dd + cn) / std::fabs(gl2 - gb2));
  const double b = std::sqrt((gb2 * dd + gl2 * cn) / std::fabs(gl2 - gb2));
  const double norm = 1 + w2 + a;
  if (MusicalEq::checkZeroDiv(norm)) return MusicalEq::kFailure;

  // At 0 Hz numerator and denominator both sum to 4 * w2 / norm, which is 0 dB. At half the
  // sampling rate they are 4 * g1 / norm and 4 / norm, which leaves exactly g1.
  const double b0 = (g1 + w2 + b) / norm;
  const double b1 = -2 * (g1 - w2) / norm;
  const double b2 = (g1 + w2 - b) / norm;
  const double c1 = -2 * (1 - w2) / norm;
  const double c2 = (1 + w2 - a) / norm;
  if (gain >= 0) {
    *coef = {T(b0), T(b1), T(b2), T(-c1), T(-c2)};
  } else {
    // A cut is the inverse of the boost, normalised by its b0.
    *coef = {T(1 / b0), T(c1 / b0), T(c2 / b0), T(-b1 / b0), T(-b2 / b0)};
  }
  return MusicalEq::kSuccess;
}

// The template body is visible only in this file, so another T needs an instantiation here and its
// extern declaration in the header.
template uint32_t PropQBell::setCoef<double>(uint8_t, double, double, double, double,
                                             MusicalEq::FilterCoefT<double>*);
template uint32_t PropQBell::setCoef<float>(uint8_t, double, double, double, double,
                                            MusicalEq::FilterCoefT<float>*);
