/*
 * Keeps a copy of the ring's first bytes behind its end. listSubmitted decides how many bytes that
 * copy has and fills it, then mirror and erase keep it equal to the ring as the family changes
 * those bytes.
 */
#include "VelmorUSBAudioOutputExtension.h"

#include <algorithm>
#include <cstring>

void VelmorUSBAudioOutputExtension::reset(UInt32 capacity) {
  capacity_ = capacity;
  __atomic_store_n(&sizeInUse_, 0, __ATOMIC_RELEASE);
  sizeLastCopied_ = 0;
}

void VelmorUSBAudioOutputExtension::listSubmitted(UInt8* ring, UInt32 ringSize, UInt32 listStart,
                                                  UInt32 listBytes) {
  const UInt64 listEnd = UInt64{listStart} + listBytes;
  // A list that ends inside the ring leaves the size in use as it was.
  if (!ring || listEnd <= ringSize) return;
  // A list longer than the area was sized for copies only what it holds.
  const auto size = static_cast<UInt32>(std::min<UInt64>(listEnd - ringSize, capacity_));
  __atomic_store_n(&sizeInUse_, size, __ATOMIC_RELEASE);
  // In a ring of 1000 bytes, a list of 300 from 900 needs 200. The next list needing 200 copies
  // nothing, as mirror has kept those bytes current.
  if (size == sizeLastCopied_) return;
  std::memcpy(ring + ringSize, ring, std::min(size, ringSize));
  sizeLastCopied_ = size;
}

UInt32 VelmorUSBAudioOutputExtension::mirroredBytes(UInt32 offset, UInt32 bytes) const {
  const UInt32 size = getSizeInUse();
  // With 200 bytes in use, 100 bytes written at 150 give 50 to repeat.
  return offset < size ? std::min(size - offset, bytes) : 0;
}

void VelmorUSBAudioOutputExtension::mirror(UInt8* ring, UInt32 ringSize, UInt32 offset,
                                           UInt32 bytes) const {
  const UInt32 count = mirroredBytes(offset, bytes);
  if (count) std::memcpy(ring + ringSize + offset, ring + offset, count);
}

void VelmorUSBAudioOutputExtension::erase(UInt8* ring, UInt32 ringSize, UInt32 offset,
                                          UInt32 bytes) const {
  const UInt32 count = mirroredBytes(offset, bytes);
  if (count) std::memset(ring + ringSize + offset, 0, count);
}
