/*
 * Carries a small message through the application's queue: a subtype and two integers, set at
 * construction and only read afterwards. The private constructor leaves otherEventWithType as the
 * way to make one. It takes AppKit's full argument list, but an event has fields just for the
 * type, subtype and data.
 */
#pragma once
// An event of the application's queue; here only the application-defined kind.

#include <AppKit/NSGeometry.h>
#include <Foundation/NSObject.h>

enum NSEventType : NSUInteger {
  // The number AppKit itself gives this kind.
  NSEventTypeApplicationDefined = 15,
};
typedef NSUInteger NSEventModifierFlags;
class NSGraphicsContext;

class NSEvent final : public NSObject {
 public:
  // Autoreleased.
  static NSEvent* otherEventWithType(NSEventType type, NSPoint location,
                                     NSEventModifierFlags modifierFlags, NSTimeInterval timestamp,
                                     NSInteger windowNumber, NSGraphicsContext* context,
                                     short subtype, NSInteger data1, NSInteger data2);

  NSEventType type() const { return type_; }
  short subtype() const { return subtype_; }
  NSInteger data1() const { return data1_; }
  NSInteger data2() const { return data2_; }

 private:
  NSEvent(NSEventType type, short subtype, NSInteger data1, NSInteger data2)
      : type_(type), subtype_(subtype), data1_(data1), data2_(data2) {}
  NSEventType type_;
  short subtype_;
  NSInteger data1_;
  NSInteger data2_;
};
