#pragma once

#include <cstdint>

#include "MusicalEq.h"

// Shelving filters whose Q and corner vary with gain, frequency and a slope parameter.
class VariQShelf {
 public:
  static constexpr uint8_t kLowShelf = 1;
  static constexpr uint8_t kHighShelf = 2;
  static constexpr int kParamCount = 22;  // 11 for boosts, then 11 for cuts

  // Shape 0 Precise, 1 Aggressive, 2 Smooth; null for any other shape.
  static const double* getLoShelfInternalParams(uint8_t shape);
  static const double* getHiShelfInternalParams(uint8_t shape);

  // qp is the slope parameter (-0.3 .. 1), used by the Precise shape only. On failure the record
  // is left as it was.
  template <typename T>
  static uint32_t setCoef(uint8_t shape, uint8_t shelfType, double f, double gain, double qp,
                          double fs, MusicalEq::FilterCoefT<T>* coef);
};

extern template uint32_t VariQShelf::setCoef<double>(uint8_t, uint8_t, double, double, double,
                                                     double, MusicalEq::FilterCoefT<double>*);
extern template uint32_t VariQShelf::setCoef<float>(uint8_t, uint8_t, double, double, double,
                                                    double, MusicalEq::FilterCoefT<float>*);
