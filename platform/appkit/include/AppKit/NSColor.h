#pragma once
// The system colours the views use, as RGBA components from 0 to 1.

#include <Foundation/NSObject.h>

class NSColor final : public NSObject {
 public:
  // Shared instances; never released.
  static NSColor* controlTextColor();
  static NSColor* disabledControlTextColor();

  CGFloat redComponent() const { return red_; }
  CGFloat greenComponent() const { return green_; }
  CGFloat blueComponent() const { return blue_; }
  CGFloat alphaComponent() const { return alpha_; }

 private:
  NSColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
      : red_(red), green_(green), blue_(blue), alpha_(alpha) {}
  CGFloat red_;
  CGFloat green_;
  CGFloat blue_;
  CGFloat alpha_;
};
