#pragma once
// A view the user works: enabled state, font, and target-action.

#include <AppKit/NSView.h>

class NSFont;

class NSControl : public NSView {
 public:
  using NSView::NSView;

  BOOL isEnabled() const { return enabled_; }
  void setEnabled(BOOL enabled);
  id target() const { return target_; }
  // Not retained, as AppKit does.
  void setTarget(id target) { target_ = target; }
  SEL action() const { return action_; }
  void setAction(SEL action) { action_ = action; }
  // Sends the action to the target with this control as the sender; NO when
  // either is missing.
  BOOL sendAction(SEL action, id target);

 private:
  BOOL enabled_ = YES;
  id target_ = nullptr;
  SEL action_ = nullptr;
};
