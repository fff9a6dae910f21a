#pragma once
// The system colours the views use, as RGBA components from 0 to 1.

#include <Foundation/NSObject.h>

class NSColor final : public NSObject {
 public:
  // Shared instances; never released.
  static NSColor* controlTextColor();
  static NSColor* disabledControlTextColor();

  CGFloat redComponent() const { return m_red; }
  CGFloat greenComponent() const { return m_green; }
  CGFloat blueComponent() const { return m_blue; }
  CGFloat alphaComponent() const { return m_alpha; }

 private:
  NSColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
      : m_red(red), m_green(green), m_blue(blue), m_alpha(alpha) {}
  CGFloat m_red;
  CGFloat m_green;
  CGFloat m_blue;
  CGFloat m_alpha;
};
