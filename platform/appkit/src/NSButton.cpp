#include <AppKit/NSButton.h>
#include <Foundation/NSString.h>

void NSButton::setButtonType(NSButtonType type) {
  m_type = type;
  structureChanged();
}

void NSButton::setTitle(NSString* title) {
  m_title = title != nullptr ? title->UTF8String() : "";
  changed();
}

void NSButton::setState(NSControlStateValue state) {
  m_state = state != NSControlStateValueOff ? NSControlStateValueOn : NSControlStateValueOff;
  changed();
}

void NSButton::performClick(id) {
  if (!isEnabled()) return;
  if (m_type == NSButtonTypeSwitch) {
    setState(m_state == NSControlStateValueOn ? NSControlStateValueOff : NSControlStateValueOn);
  }
  sendAction(action(), target());
}
