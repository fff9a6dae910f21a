/*
 * Plain aggregates with no default values, so they need initializing; the helpers store their
 * arguments as given, negative sizes included.
 */
#pragma once
// Points, sizes and rectangles in view coordinates.

#include <Foundation/NSObject.h>

struct NSPoint {
  CGFloat x;
  CGFloat y;
};
struct NSSize {
  CGFloat width;
  CGFloat height;
};
struct NSRect {
  NSPoint origin;
  NSSize size;
};

inline NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
  return {{x, y}, {width, height}};
}
inline NSPoint NSMakePoint(CGFloat x, CGFloat y) {
  return {x, y};
}
