#pragma once
// A push button or a check box.

#include <AppKit/NSControl.h>

#include <string>

class NSString;

typedef NSInteger NSControlStateValue;
constexpr NSControlStateValue NSControlStateValueOff = 0;
constexpr NSControlStateValue NSControlStateValueOn = 1;

enum NSButtonType : NSUInteger {
  NSButtonTypeMomentaryPushIn = 7,
  NSButtonTypeSwitch = 3,
};

class NSButton final : public NSControl {
 public:
  using NSControl::NSControl;

  void setButtonType(NSButtonType type);
  NSButtonType buttonType() const { return type_; }
  void setTitle(NSString* title);
  const std::string& title() const { return title_; }
  NSControlStateValue state() const { return state_; }
  // Any value other than off is on.
  void setState(NSControlStateValue state);
  // As a click of the user: a check box toggles; then the action is sent.
  // Nothing while disabled.
  void performClick(id sender);

 private:
  NSButtonType type_ = NSButtonTypeMomentaryPushIn;
  std::string title_;
  NSControlStateValue state_ = NSControlStateValueOff;
};
