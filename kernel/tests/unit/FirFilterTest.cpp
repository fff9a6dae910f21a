// The 32-tap smoothing filter against a direct computation.
#include <gtest/gtest.h>

#include <deque>
#include <numeric>
#include <random>

#include "FirFilter.h"

namespace {

// The filter as written out over the last 32 values, oldest first: the
// newest takes the first coefficient, the others the following ones from
// the oldest on.
UInt64 reference(const std::deque<UInt64>& oldestFirst) {
  UInt64 sum = 0;
  for (size_t p = 0; p < 32; ++p) sum += FirFilter::m_coefArray[(p + 1) % 32] * oldestFirst[p];
  return sum >> 11;
}

TEST(FirFilter, TheCoefficientsSumTo2048) {
  EXPECT_EQ(std::accumulate(std::begin(FirFilter::m_coefArray), std::end(FirFilter::m_coefArray),
                            UInt64{0}),
            2048u);
}

TEST(FirFilter, AConstantInputComesBackAndAStepOf2048AddsOne) {
  FirFilter filter;
  EXPECT_EQ(filter.initialize(1'000'000), 1'000'000u);
  EXPECT_EQ(filter.calcurate(1'000'000), 1'000'000u);
  EXPECT_EQ(filter.calcurate(1'000'000 + 2048), 1'000'001u);
}

TEST(FirFilter, FollowsTheReferenceOverARandomRun) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<UInt64> around(399'000'000, 401'000'000);
  const UInt64 start = 400'000'000;
  const UInt64 step = 1000;
  FirFilter filter;
  std::deque<UInt64> history;
  for (int k = 0; k < 31; ++k) history.push_back(start - (31 - k) * step);
  history.push_back(start);
  EXPECT_EQ(filter.initialize(start, step), reference(history));
  for (int i = 0; i < 500; ++i) {
    const UInt64 value = around(random);
    history.push_back(value);
    history.pop_front();
    ASSERT_EQ(filter.calcurate(value), reference(history)) << i;
  }
}

}  // namespace
