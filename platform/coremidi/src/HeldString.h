#pragma once
// A CF string retained for as long as it is held.

#include <CoreFoundation/CFBase.h>

#include <utility>

namespace platform::coremidi {

class HeldString {
 public:
  explicit HeldString(CFStringRef string) : m_string(string) { CFRetain(string); }
  HeldString(const HeldString& other) : HeldString(other.m_string) {}
  HeldString& operator=(HeldString other) {
    std::swap(m_string, other.m_string);
    return *this;
  }
  ~HeldString() { CFRelease(m_string); }
  CFStringRef get() const { return m_string; }

 private:
  CFStringRef m_string;
};

}  // namespace platform::coremidi
