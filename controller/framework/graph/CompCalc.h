#pragma once

// The older compressor curve whose parameters arrive as device table indices.
class CompCalc {
 public:
  static constexpr int kRatioCount = 121;

  static double Table2Threshold(int index);
  static double Table2ThresholdOffset(int index);
  // Indices below the table read its first entry; above it, 0.
  static double Table2Ratio(int index);

  int setDrive(double index);
  void setOffset(double index);
  // An index outside the ratio table is clamped to its ends.
  void setRatio(double index);
  void setKnee(int mode);
  bool calcThreshold();
  void gainMakeup();

  double getCompCurve(double input) const;

  double threshold() const { return threshold_; }
  double slope() const { return slope_; }

 private:
  double effectiveThreshold() const;

  double drive_ = 0;
  double threshold_ = 0;
  double offset_ = 0;
  double slope_ = 0.6;
  int kneeMode_ = 1;
};
