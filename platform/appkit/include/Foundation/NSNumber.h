#pragma once
// A boxed number.

#include <Foundation/NSObject.h>

class NSNumber final : public NSObject {
 public:
  // Autoreleased.
  static NSNumber* numberWithInt(int value);
  int intValue() const { return m_value; }

 private:
  explicit NSNumber(int value) : m_value(value) {}
  int m_value;
};
