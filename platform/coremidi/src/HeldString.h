#pragma once
// A CF string retained for as long as it is held.

#include <CoreFoundation/CFBase.h>

#include <utility>

namespace platform::coremidi {

class HeldString {
 public:
  explicit HeldString(CFStringRef string) : string_(string) { CFRetain(string); }
  HeldString(const HeldString& other) : HeldString(other.string_) {}
  HeldString& operator=(HeldString other) {
    std::swap(string_, other.string_);
    return *this;
  }
  ~HeldString() { CFRelease(string_); }
  CFStringRef get() const { return string_; }

 private:
  CFStringRef string_;
};

}  // namespace platform::coremidi
