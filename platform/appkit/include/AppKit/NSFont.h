/*
 * Holds just a point size, fixed when the font is made; the private constructor leaves
 * systemFontOfSize as the way in.
 */
#pragma once
// The system font in a size.

#include <Foundation/NSObject.h>

class NSFont final : public NSObject {
 public:
  // Autoreleased.
  static NSFont* systemFontOfSize(CGFloat size);
  static CGFloat systemFontSize() { return 13; }
  static CGFloat smallSystemFontSize() { return 11; }

  CGFloat pointSize() const { return size_; }

 private:
  explicit NSFont(CGFloat size) : size_(size) {}
  CGFloat size_;
};
