#pragma once

#include "MusicalEq.h"

// The EQ designs that do not depend on the musical type: band-pass / notch and the first- and
// second-order high- and low-pass sections. k is the prewarped frequency of prewarp().
namespace FixedEq {

// Single-precision values of the Butterworth section Qs.
constexpr double kQ2ndOrder = 0.7071059942245483;   // 0.707106
constexpr double kQ4thOrderA = 0.5411959886550903;  // 0.541196
constexpr double kQ4thOrderB = 1.3065630197525024;  // 1.306563

// tan(pi F' / fs) with F' at least 15 Hz; fs is used as given.
double prewarp(double f, double fs);

// Band-pass at 0 dB for a gain >= 0, notch for a negative gain; only the sign matters.
FilterCoef bandPass(double k, double q, double gain);
FilterCoef highPass1(double k);
FilterCoef highPass2(double k, double qb);
FilterCoef lowPass1(double k);
FilterCoef lowPass2(double k, double qb);

}  // namespace FixedEq
