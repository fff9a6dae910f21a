#pragma once
// A view the user works: enabled state, font, and target-action.

#include <AppKit/NSView.h>

class NSFont;

class NSControl : public NSView {
 public:
  using NSView::NSView;

  BOOL isEnabled() const { return m_enabled; }
  void setEnabled(BOOL enabled);
  id target() const { return m_target; }
  // Not retained, as AppKit does.
  void setTarget(id target) { m_target = target; }
  SEL action() const { return m_action; }
  void setAction(SEL action) { m_action = action; }
  // Sends the action to the target with this control as the sender; NO when
  // either is missing.
  BOOL sendAction(SEL action, id target);

 private:
  BOOL m_enabled = YES;
  id m_target = nullptr;
  SEL m_action = nullptr;
};
