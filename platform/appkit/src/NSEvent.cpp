/*
 * Makes an autoreleased event from the type, subtype and two data values; the remaining arguments
 * are ignored.
 */
#include <AppKit/NSEvent.h>

NSEvent* NSEvent::otherEventWithType(NSEventType type, NSPoint, NSEventModifierFlags,
                                     NSTimeInterval, NSInteger, NSGraphicsContext*, short subtype,
                                     NSInteger data1, NSInteger data2) {
  return static_cast<NSEvent*>((new NSEvent(type, subtype, data1, data2))->autorelease());
}
