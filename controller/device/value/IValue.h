#pragma once
// One editable or observable value of a device: parameter, meter, status item
// or function command. Values are never deleted through this face.

#include <cstdint>

// The 32-bit signed integer of the values' signal signatures.
typedef int32_t SINT32;

namespace Velmor {

class IValue {
 public:
  virtual SINT32 getTag() = 0;
  virtual void setTag(SINT32 tag) = 0;
  virtual int getValue() = 0;
  virtual void setValue(int value) = 0;
  virtual int getMinValue() = 0;
  virtual void setMinValue(int value) = 0;
  virtual int getMaxValue() = 0;
  virtual void setMaxValue(int value) = 0;
  virtual float getNormalized() = 0;
  virtual void setNormalized(float value) = 0;
  virtual void setValue2(int value, bool notify) = 0;
  virtual void setDefault(int value) = 0;
  virtual int getDefault() = 0;
  virtual void setString(const char* text, bool notify) = 0;
  virtual const char* getString() = 0;
  virtual void toString(char* buffer, int size) = 0;
  virtual void fromString(const char* text, bool notify) = 0;
  virtual void setError() = 0;

 protected:
  ~IValue() = default;
};

}  // namespace Velmor
