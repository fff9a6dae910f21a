#include <AppKit/NSColor.h>
#include <AppKit/NSTextField.h>
#include <Foundation/NSString.h>

NSTextField* NSTextField::labelWithString(NSString* text) {
  auto* label = new NSTextField;
  label->setStringValue(text);
  return static_cast<NSTextField*>(label->autorelease());
}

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
