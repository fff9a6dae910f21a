#pragma once
// An event of the application's queue; here only the application-defined kind.

#include <AppKit/NSGeometry.h>
#include <Foundation/NSObject.h>

enum NSEventType : NSUInteger {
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

  NSEventType type() const { return m_type; }
  short subtype() const { return m_subtype; }
  NSInteger data1() const { return m_data1; }
  NSInteger data2() const { return m_data2; }

 private:
  NSEvent(NSEventType type, short subtype, NSInteger data1, NSInteger data2)
      : m_type(type), m_subtype(subtype), m_data1(data1), m_data2(data2) {}
  NSEventType m_type;
  short m_subtype;
  NSInteger m_data1;
  NSInteger m_data2;
};
