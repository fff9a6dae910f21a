#pragma once

#include <libkern/c++/OSObject.h>

// The two shared boolean objects; retain and release do not free them.
class OSBoolean : public OSObject {
  OSDeclareDefaultStructors(OSBoolean)

 public:
  static OSBoolean* withBoolean(bool value);
  bool isTrue() const { return value_; }
  bool isFalse() const { return !value_; }
  bool getValue() const { return value_; }
  void retain() const override {}
  void release() const override {}
  bool isEqualTo(const OSObject* other) const override { return other == this; }

 private:
  friend struct OSBooleanStorage;
  bool value_ = false;
};

extern OSBoolean* const kOSBooleanTrue;
extern OSBoolean* const kOSBooleanFalse;
