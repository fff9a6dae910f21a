#pragma once

#include <cstdint>
#include <vector>

// Converts between the values of one graph axis and pixel positions along a canvas, linearly or
// logarithmically, and slices the axis into the values that scale lines are drawn at.
class GraphAxisMap {
 public:
  enum MapType : int32_t { Linear = 0, Logarithmic = 1, NotSet = 2 };

  // Slicing refuses to produce more values than this: no canvas the view draws comes near it,
  // and an absurd range or interval must not exhaust memory.
  static constexpr std::size_t kMaxSliceCount = 65536;

  bool updateAxisRange(double min, double max);
  bool updateCanvasLen(double len);
  bool updateMapType(MapType type, bool inverted);
  void updateMapCoef();

  double map(const double& value) const;
  double remap(const double& position) const;
  bool hasInvalidMapSetting() const;

  std::vector<double> sliceAxisRange(double interval) const;
  std::vector<double> sliceAxisRangeInCanvas(double step) const;
  std::vector<double> logSliceAxisRange(std::vector<int> digits) const;

 private:
  template <typename Store>
  bool accept(bool acceptable, bool& valid, bool differs, Store store);

  double rangeMin_ = 0;
  double rangeMax_ = 0;
  double canvasLen_ = 0;
  MapType mapType_ = NotSet;
  bool inverted_ = false;
  double coef_ = 0;
  double offset_ = 0;
  bool rangeValid_ = false;
  bool canvasLenValid_ = false;
  bool mapTypeValid_ = false;
};
