/*
 * Tracks whether a control is enabled and calls an action on its target, passing itself as sender.
 */
#include <AppKit/NSControl.h>

void NSControl::setEnabled(BOOL enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  changed();
}

BOOL NSControl::sendAction(SEL action, id target) {
  if (action == nullptr || target == nullptr) return NO;
  (target->*action)(this);
  return YES;
}
