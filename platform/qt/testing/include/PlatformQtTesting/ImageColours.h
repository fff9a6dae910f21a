#pragma once
// For tests of what a window shows: how many colours an area of a picture
// has, so that a test can tell a painted control from a blank one.

#include <QImage>
#include <QRect>
#include <cstddef>
#include <set>

namespace platform::qt::testing {

inline size_t distinctColours(const QImage& image, QRect area) {
  std::set<QRgb> seen;
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) seen.insert(image.pixel(x, y));
  return seen.size();
}

}  // namespace platform::qt::testing
