/*
 * Constructs the array and copies ranges out of it, clipping them to its length.
 */
#include "PackedRealArray.h"

#include <algorithm>

namespace QuickToolkit {

PackedRealArray::PackedRealArray(QObject* parent) : QObject(parent) {}

PackedRealArray::PackedRealArray(const QList<qreal>& data, QObject* parent)
    : QObject(parent), data_(data) {}

QList<qreal> PackedRealArray::unpack(int start, int end) const {
  // With five elements, unpack(3, 9) stops at 5 and returns two.
  const int stop = std::min(end, size());
  if (start < 0 || start >= stop) return {};
  return data_.mid(start, stop - start);
}

}  // namespace QuickToolkit
