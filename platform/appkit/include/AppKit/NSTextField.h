#pragma once
// A line of text: a label, or a field the user may edit.

#include <AppKit/NSControl.h>

#include <string>

class NSColor;
class NSString;

class NSTextField final : public NSControl {
 public:
  using NSControl::NSControl;

  NSString* stringValue() const;
  void setStringValue(NSString* text);
  NSColor* textColor() const { return textColor_; }
  void setTextColor(NSColor* color);

  // The text as UTF-8, for the renderer. Not an AppKit name.
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  NSColor* textColor_ = nullptr;  // a shared colour
};
