/*
 * Checks how MeterConverter turns a level or a decibel report into a number of segments. Each
 * table row names the conversion, the segment count of the meter, the raw report and the expected
 * result, which is the number of thresholds at or below the report. The rows sit around
 * thresholds, stop values and the 16-bit limit; a separate test covers segment counts that are
 * refused.
 */
#include <MeterConverter.h>
#include <gtest/gtest.h>

namespace {

enum class Kind { Level, Db };

struct Case {
  Kind kind;
  unsigned short segments;
  unsigned int input;
  unsigned short segment;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << (c.kind == Kind::Level ? "level " : "dB ") << c.segments << " segments, " << int(c.input);
}

class Segments : public testing::TestWithParam<Case> {};

TEST_P(Segments, CountTheThresholdsAtOrBelowTheReport) {
  const Case& c = GetParam();
  // No row expects 999, so a conversion that answers true without writing its result fails.
  unsigned short segment = 999;
  const bool converted = c.kind == Kind::Level
                             ? MeterConverter::convertLevel2SegNum(c.segments, c.input, segment)
                             : MeterConverter::convertDB2SegNum(c.segments, c.input, segment);
  ASSERT_TRUE(converted);
  EXPECT_EQ(segment, c.segment);
}

// A negative value wraps to 32 bits: -480 becomes 0xFFFFFE20, whose low half 0xFE20 reads as -480
// again when taken as signed.
constexpr unsigned int db(int tenths) {
  return static_cast<unsigned int>(tenths);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, Segments,
    testing::Values(
        // Levels: only the low 16 bits count; the stop value 32768 is the last threshold.
        Case{Kind::Level, 53, 2025, 0}, Case{Kind::Level, 53, 2026, 1},
        Case{Kind::Level, 53, 8169, 52}, Case{Kind::Level, 53, 2026 + 65536, 1},
        Case{Kind::Level, 53, 32767, 52}, Case{Kind::Level, 53, 32768, 53},
        Case{Kind::Level, 30, 32767, 29}, Case{Kind::Level, 30, 65535, 30},
        Case{Kind::Level, 37, 3562, 5}, Case{Kind::Level, 37, 32768, 37},
        Case{Kind::Level, 49, 3254, 0}, Case{Kind::Level, 49, 32768, 49},
        // Decibels: the low 16 bits taken as signed; stop values 8191 and, for 37, 131071.
        Case{Kind::Db, 49, db(-480), 1}, Case{Kind::Db, 49, db(-481), 0},
        Case{Kind::Db, 49, 8191, 49}, Case{Kind::Db, 37, 32767, 36},
        // 131071 itself reads as -1: the 37-segment stop value is never reached.
        Case{Kind::Db, 37, 131071, 35}, Case{Kind::Db, 30, 8190, 29}, Case{Kind::Db, 30, 8191, 30},
        Case{Kind::Db, 53, db(-500), 4}, Case{Kind::Db, 53, 8191, 53},
        Case{Kind::Db, 53, 0xABCD0000u | (db(-600) & 0xFFFF), 1},
        Case{Kind::Db, 53, 0xFFFF0000u, 52}));

TEST(Segments, AnyOtherSegmentCountFailsAndLeavesTheSegment) {
  // 29 and 54 lie just outside the accepted counts, and 40 falls between 37 and 49.
  for (unsigned short segments : {0, 29, 40, 54}) {
    unsigned short segment = 7;
    EXPECT_FALSE(MeterConverter::convertLevel2SegNum(segments, 3000, segment)) << segments;
    EXPECT_FALSE(MeterConverter::convertDB2SegNum(segments, 0, segment)) << segments;
    EXPECT_EQ(segment, 7);
  }
}

}  // namespace
