/*
 * Queues an application-defined AppKit event with the code in data1 and the number in data2.
 */
#include "ApplicationEvents.h"

#include <AppKit/NSApplication.h>
#include <Foundation/NSAutoreleasePool.h>

void PostApplicationEvent(int32_t code, int number) {
  // The calling thread may have no autorelease pool of its own.
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  NSEvent* event = NSEvent::otherEventWithType(NSEventTypeApplicationDefined, NSMakePoint(0, 0), 0,
                                               0, 0, nullptr, 0, code, number);
  NSApplication::sharedApplication()->postEvent(event, YES);
  pool->drain();
}
