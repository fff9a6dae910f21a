/*
 * Stores an integer as a UInt64 beside its width in bits; the getters cast it down to the size
 * asked for.
 */
#pragma once

#include <libkern/c++/OSObject.h>

// An integer of 8 to 64 bits; the value is kept truncated to its width.
class OSNumber : public OSObject {
  OSDeclareDefaultStructors(OSNumber)

 public:
  static OSNumber* withNumber(unsigned long long value, unsigned int numberOfBits);

  unsigned int numberOfBits() const { return bits_; }
  // Rounds up to whole bytes: 12 bits give (12 + 7) / 8 = 2.
  unsigned int numberOfBytes() const { return (bits_ + 7) / 8; }
  // Keeps only the low byte: 0x1234 reads as 0x34.
  UInt8 unsigned8BitValue() const { return static_cast<UInt8>(value_); }
  UInt16 unsigned16BitValue() const { return static_cast<UInt16>(value_); }
  UInt32 unsigned32BitValue() const { return static_cast<UInt32>(value_); }
  UInt64 unsigned64BitValue() const { return value_; }
  void setValue(unsigned long long value);
  bool isEqualTo(const OSObject* other) const override;

 private:
  UInt64 value_ = 0;
  unsigned int bits_ = 64;
};
