/*
 * Keeps the text as UTF-8 and counts each set as a change, even one to the same value.
 */
#include <AppKit/NSColor.h>
#include <AppKit/NSTextField.h>
#include <Foundation/NSString.h>

NSString* NSTextField::stringValue() const {
  return NSString::stringWithUTF8String(text_.c_str());
}

void NSTextField::setStringValue(NSString* text) {
  text_ = text != nullptr ? text->UTF8String() : "";
  changed();
}

void NSTextField::setTextColor(NSColor* color) {
  textColor_ = color;
  changed();
}
