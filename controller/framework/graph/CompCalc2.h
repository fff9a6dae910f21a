#pragma once

// Static curve of a compressor: output level against input level, both in dB.
class CompCalc2 {
 public:
  bool setThreshold(double threshold);
  // The fraction of the level above the threshold that is removed, kept within 0 .. 1.
  bool setRatio(double ratio);
  // Half-width of the soft knee in dB; 0 is a hard knee.
  bool setKnee(double knee);
  bool setGain(double gain);

  double CalcCompressor(double input) const;

 private:
  double threshold_ = 0;
  double ratio_ = 0;
  double knee_ = 0;
  double gain_ = 0;
};
