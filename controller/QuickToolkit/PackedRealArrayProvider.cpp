/*
 * Both makers use the non-throwing new, so a failed object allocation reaches the caller as null
 * and not as an exception.
 */
#include "PackedRealArrayProvider.h"

#include <algorithm>
#include <new>

#include "PackedRealArray.h"

namespace QuickToolkit {

PackedRealArrayProvider::PackedRealArrayProvider(QObject* parent) : QObject(parent) {}

QObject* PackedRealArrayProvider::fromArray(const QList<qreal>& origin) const {
  // Shares origin's data: nothing to allocate but the object.
  return new (std::nothrow) PackedRealArray(origin, nullptr);
}

QObject* PackedRealArrayProvider::fromSize(int size) const {
  auto* array = new (std::nothrow) PackedRealArray(nullptr);
  if (array == nullptr) return nullptr;
  try {
    // Filling the list can still throw after the object exists; without a parent, only the handler
    // below would delete it.
    array->data().fill(0.0, std::max(size, 0));
  } catch (const std::bad_alloc&) {
    delete array;
    return nullptr;
  }
  return array;
}

}  // namespace QuickToolkit
