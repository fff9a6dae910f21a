#include <AppKit/NSControl.h>

void NSControl::setEnabled(BOOL enabled) {
  if (m_enabled == enabled) return;
  m_enabled = enabled;
  changed();
}

BOOL NSControl::sendAction(SEL action, id target) {
  if (action == nullptr || target == nullptr) return NO;
  (target->*action)(this);
  return YES;
}
