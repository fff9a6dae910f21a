#pragma once

#include <cstdint>

// Parameter checks and small routines that the musical EQ designs share. Pure computation on the
// caller's thread.
class MusicalEq {
 public:
  // One second-order section: H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 - a1 z^-1 - a2 z^-2).
  template <typename T>
  struct FilterCoefT {
    T b0 = 0;
    T b1 = 0;
    T b2 = 0;
    T a1 = 0;
    T a2 = 0;
  };

  static constexpr uint32_t kSuccess = 0;
  static constexpr uint32_t kFailure = 0x80000000;

  static uint32_t checkZeroDiv(double x);
  static bool check0dB(double gain);
  static uint32_t checkShelfShape(uint8_t shelfType);
  static uint32_t checkFa(double f);
  static uint32_t checkFs(double fs);
  static uint32_t checkQf(double q);
  static uint32_t checkFsOrfanidis(double fs);
  static uint32_t checkFc(double f, double fs);
  static uint32_t checkF0(double f, double fs);
  static uint32_t checkQfOrfanidis(double q);
  static uint32_t checkQp(double qp);

  template <typename T>
  static uint32_t checkCoefBuf(const FilterCoefT<T>* coef) {
    return coef ? kSuccess : kFailure;
  }

  template <typename T>
  static uint32_t setCoefThru(FilterCoefT<T>* coef) {
    if (checkCoefBuf(coef)) return kFailure;
    *coef = FilterCoefT<T>{1, 0, 0, 0, 0};
    return kSuccess;
  }

  // Gain in dB of the analogue peaking prototype at half the sampling rate.
  static double calcNyquistGain(double f, double gain, double q, double fs);
  // S-shaped blend from y0 to y1 over x0 .. x1 on a logarithmic frequency axis.
  static double interpolateLogCurve(double x, double x0, double x1, double y0, double y1);
};

using FilterCoef = MusicalEq::FilterCoefT<double>;

namespace eqmath {
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kLn10 = 2.302585092994046;
constexpr double kLn2 = 0.6931471805599453;

// A level in dB as a linear factor.
double dbToLinear(double db);
}  // namespace eqmath
