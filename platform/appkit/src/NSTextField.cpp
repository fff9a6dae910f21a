#include <AppKit/NSColor.h>
#include <AppKit/NSTextField.h>
#include <Foundation/NSString.h>

NSString* NSTextField::stringValue() const {
  return NSString::stringWithUTF8String(m_text.c_str());
}

void NSTextField::setStringValue(NSString* text) {
  m_text = text != nullptr ? text->UTF8String() : "";
  changed();
}

void NSTextField::setTextColor(NSColor* color) {
  m_textColor = color;
  changed();
}
