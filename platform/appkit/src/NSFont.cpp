/*
 * Makes a new autoreleased font of the given size on every call.
 */
#include <AppKit/NSFont.h>

NSFont* NSFont::systemFontOfSize(CGFloat size) {
  return static_cast<NSFont*>((new NSFont(size))->autorelease());
}
