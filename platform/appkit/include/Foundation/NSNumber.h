/*
 * Wraps one int in a counted object; the value is fixed at construction.
 */
#pragma once
// A boxed number.

#include <Foundation/NSObject.h>

class NSNumber final : public NSObject {
 public:
  // Autoreleased.
  static NSNumber* numberWithInt(int value);
  int intValue() const { return value_; }

 private:
  explicit NSNumber(int value) : value_(value) {}
  int value_;
};
