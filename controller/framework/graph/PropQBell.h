#pragma once

#include <cstdint>

#include "MusicalEq.h"

// Peaking filter with proportional Q and a prescribed gain at half the sampling rate. The level
// at the centre frequency equals the gain for every shape; the shapes differ in how the width
// changes with gain.
class PropQBell {
 public:
  struct PropQBellParams {
    double eBoost;  // exponent of the Q change for boosts
    double eCut;    // exponent of the Q change for cuts
    double gRef;    // gain in dB at which the effective Q equals the given Q
  };

  // Shape 0 Precise, 1 Aggressive, 2 Smooth; null for any other shape.
  static const PropQBellParams* getInternalParams(uint8_t shape);

  // On failure the record is left as it was.
  template <typename T>
  static uint32_t setCoef(uint8_t shape, double f, double gain, double q, double fs,
                          MusicalEq::FilterCoefT<T>* coef);
};

extern template uint32_t PropQBell::setCoef<double>(uint8_t, double, double, double, double,
                                                    MusicalEq::FilterCoefT<double>*);
extern template uint32_t PropQBell::setCoef<float>(uint8_t, double, double, double, double,
                                                   MusicalEq::FilterCoefT<float>*);
