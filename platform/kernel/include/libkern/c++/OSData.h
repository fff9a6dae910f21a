/*
 * Holds a run of bytes in a vector that can grow by appending.
 */
#pragma once

#include <libkern/c++/OSObject.h>

#include <vector>

class OSData : public OSObject {
  OSDeclareDefaultStructors(OSData)

 public:
  static OSData* withBytes(const void* bytes, unsigned int length);
  static OSData* withCapacity(unsigned int capacity);

  /* Points into the vector's storage, so an append that reallocates leaves it dangling; null when
     there are no bytes. */
  const void* getBytesNoCopy() const { return bytes_.empty() ? nullptr : bytes_.data(); }
  unsigned int getLength() const { return static_cast<unsigned int>(bytes_.size()); }
  bool appendBytes(const void* bytes, unsigned int length);
  bool isEqualTo(const OSObject* other) const override;

 private:
  std::vector<UInt8> bytes_;
};
