// The value classes: strings, numbers, data and booleans.
#include <libkern/c++/OSBoolean.h>
#include <libkern/c++/OSData.h>
#include <libkern/c++/OSNumber.h>
#include <libkern/c++/OSString.h>

#include <cstring>

OSDefineMetaClassAndStructors(OSString, OSObject)
OSDefineMetaClassAndStructors(OSNumber, OSObject)
OSDefineMetaClassAndStructors(OSData, OSObject)
OSDefineMetaClassAndAbstractStructors(OSBoolean, OSObject)

OSString* OSString::withCString(const char* text) {
  if (!text) return nullptr;
  OSString* string = new OSString;
  string->text_ = text;
  return string;
}

OSString* OSString::withString(const OSString* other) {
  return other ? withCString(other->getCStringNoCopy()) : nullptr;
}

// A null text equals no string, not even an empty one.
bool OSString::isEqualTo(const char* text) const {
  return text && text_ == text;
}

bool OSString::isEqualTo(const OSObject* other) const {
  const OSString* string = OSDynamicCast(const OSString, other);
  return string && string->text_ == text_;
}

// Keeps the low bits of the value: with 8 bits the mask is 255 and 300 becomes 44. A width of 64
// is handled apart because shifting a 64-bit value by 64 is undefined.
static UInt64 truncated(unsigned long long value, unsigned int bits) {
  return bits >= 64 ? value : value & ((1ULL << bits) - 1);
}

OSNumber* OSNumber::withNumber(unsigned long long value, unsigned int numberOfBits) {
  if (numberOfBits == 0 || numberOfBits > 64) return nullptr;
  OSNumber* number = new OSNumber;
  number->bits_ = numberOfBits;
  number->value_ = truncated(value, numberOfBits);
  return number;
}

void OSNumber::setValue(unsigned long long value) {
  // The width chosen at creation stays, so a larger value is cut to it again.
  value_ = truncated(value, bits_);
}

bool OSNumber::isEqualTo(const OSObject* other) const {
  const OSNumber* number = OSDynamicCast(const OSNumber, other);
  // Widths are not compared: an 8-bit 5 equals a 32-bit 5.
  return number && number->value_ == value_;
}

OSData* OSData::withBytes(const void* bytes, unsigned int length) {
  if (!bytes && length) return nullptr;
  OSData* data = new OSData;
  // The result can be ignored, as the only case appendBytes refuses was ruled out above.
  data->appendBytes(bytes, length);
  return data;
}

OSData* OSData::withCapacity(unsigned int capacity) {
  OSData* data = new OSData;
  data->bytes_.reserve(capacity);
  return data;
}

bool OSData::appendBytes(const void* bytes, unsigned int length) {
  if (!bytes && length) return false;
  const UInt8* begin = static_cast<const UInt8*>(bytes);
  // Copies the bytes. The source must not lie inside this object's own bytes, since a vector
  // cannot insert a range of itself.
  bytes_.insert(bytes_.end(), begin, begin + length);
  return true;
}

bool OSData::isEqualTo(const OSObject* other) const {
  const OSData* data = OSDynamicCast(const OSData, other);
  return data && data->bytes_ == bytes_;
}

struct OSBooleanStorage : OSBoolean {
  explicit OSBooleanStorage(bool value) { value_ = value; }
  ~OSBooleanStorage() override = default;
};

// withBoolean hands out just these two objects, so equal booleans share one address and can be
// compared by pointer.
static OSBooleanStorage gTrue(true);
static OSBooleanStorage gFalse(false);
OSBoolean* const kOSBooleanTrue = &gTrue;
OSBoolean* const kOSBooleanFalse = &gFalse;

OSBoolean* OSBoolean::withBoolean(bool value) {
  return value ? kOSBooleanTrue : kOSBooleanFalse;
}
