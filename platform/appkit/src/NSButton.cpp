/*
 * Keeps the button's type, title and state, counts each set as a change and turns a click into an
 * action.
 */
#include <AppKit/NSButton.h>
#include <Foundation/NSString.h>

void NSButton::setButtonType(NSButtonType type) {
  type_ = type;
  structureChanged();
}

void NSButton::setTitle(NSString* title) {
  title_ = title != nullptr ? title->UTF8String() : "";
  changed();
}

void NSButton::setState(NSControlStateValue state) {
  state_ = state != NSControlStateValueOff ? NSControlStateValueOn : NSControlStateValueOff;
  changed();
}

void NSButton::performClick(id) {
  if (!isEnabled()) return;
  if (type_ == NSButtonTypeSwitch) {
    // Flipped before the action goes out, so the target reads the new state.
    setState(state_ == NSControlStateValueOn ? NSControlStateValueOff : NSControlStateValueOn);
  }
  sendAction(action(), target());
}
