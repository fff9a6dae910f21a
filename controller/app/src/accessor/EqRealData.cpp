/*
 * Computes the EQ tables from their formulas and looks values up by index. The frequency and Q
 * tables are built at the first call and kept; gain is computed on each call.
 */
#include "EqRealData.h"

#include <array>
#include <cmath>

namespace {

// One decade of the R40 series, in hundredths.
constexpr std::array<int, 40> kR40 = {100, 106, 112, 118, 125, 132, 140, 150, 160, 170,
                                      180, 190, 200, 212, 224, 236, 250, 265, 280, 300,
                                      315, 335, 355, 375, 400, 425, 450, 475, 500, 530,
                                      560, 600, 630, 670, 710, 750, 800, 850, 900, 950};

// From 1.60 times 10 on; each value one multiplication and one division of
// exact integers, so it is the double nearest its decimal form.
std::array<double, EqRealData::kFCount> frequencies() {
  std::array<double, EqRealData::kFCount> table{};
  constexpr int kFirst = 8;  // 160 in the first decade
  for (int i = 0; i < EqRealData::kFCount; ++i) {
    const int step = kFirst + i;
    const int decade = step / int(kR40.size());
    // Index 0 gives step 8, decade 0: 160 * 10 / 100 = 16 Hz. Index 124 gives step 132, decade 3,
    // entry 12: 200 * 10000 / 100 = 20000 Hz. Rounding pow keeps the product an exact integer.
    const long long scaled =
        kR40[size_t(step % int(kR40.size()))] * std::llround(std::pow(10, decade + 1));
    table[size_t(i)] = double(scaled) / 100.0;
  }
  return table;
}

std::array<double, EqRealData::kQCount> qualities() {
  std::array<double, EqRealData::kQCount> table{};
  for (int k = 0; k < EqRealData::kQCount; ++k) {
    // Twelve steps double the value: k = 0 gives 0.5, k = 1 gives 0.53, k = 12 gives 1 and k = 60
    // gives 16.
    table[size_t(k)] = std::round(0.5 * std::pow(2.0, k / 12.0) * 100.0) / 100.0;
  }
  return table;
}

template <size_t N>
QVariant entry(const std::array<double, N>& table, int index) {
  if (index < 0 || size_t(index) >= N) return QVariant();
  return table[size_t(index)];
}

}  // namespace

EqRealData::EqRealData(QObject* parent) : QObject(parent) {}

QVariant EqRealData::getQ(int value) {
  static const std::array<double, kQCount> table = qualities();
  return entry(table, value);
}

QVariant EqRealData::getF(int value) {
  static const std::array<double, kFCount> table = frequencies();
  return entry(table, value);
}

QVariant EqRealData::getG(int value) {
  if (value < 0 || value >= kGCount) return QVariant();
  // The middle index, 180, is 0 dB; 0 gives -18.0 and 360 gives 18.0.
  return (value - (kGCount - 1) / 2) / 10.0;
}
