/*
 * Boxes an int in a new object left to the autorelease pool.
 */
#include <Foundation/NSNumber.h>

NSNumber* NSNumber::numberWithInt(int value) {
  return static_cast<NSNumber*>((new NSNumber(value))->autorelease());
}
