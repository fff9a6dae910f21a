#pragma once
// Turns a meter report number into the segment number of a meter drawn with
// 30, 37, 49 or 53 segments: the count of the table's thresholds at or below
// it. Levels count by their low 16 bits, tenths of a decibel by their low
// 16 bits taken as signed.

class MeterConverter {
 public:
  // False, and segment untouched, for any other segment count.
  static bool convertLevel2SegNum(unsigned short segments, unsigned int level,
                                  unsigned short& segment);
  static bool convertDB2SegNum(unsigned short segments, unsigned int value,
                               unsigned short& segment);
};
