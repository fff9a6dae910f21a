/*
 * Hands out shared colours, each made on first use and never released here.
 */
#include <AppKit/NSColor.h>

NSColor* NSColor::controlTextColor() {
  static NSColor* const color = new NSColor(0, 0, 0, 1);
  return color;
}

NSColor* NSColor::disabledControlTextColor() {
  static NSColor* const color = new NSColor(0, 0, 0, 0.25);
  return color;
}
