/*
 * Shows one device setting as a check box: the nib builder stores the box in the controller, the
 * setter loads it, and OK sends its state with the device index to the owner.
 */
#include "TK7ZView.h"

#include <AppKit/NSButton.h>

#include "NibControls.h"
#include "USBControlPanelAppDelegate.h"

NSView* TK7ZView::BuildNib(NSObject* owner) {
  auto* controller = static_cast<TK7ZView*>(owner);
  NSView* view = nib::DeviceView();
  controller->checkPMState = nib::CheckBox(view, NSMakeRect(20, 100, 300, 24), "Phantom power");
  return view;
}

void TK7ZView::setPMStateCheck(int value) {
  checkPMState->setState(value);
}

void TK7ZView::clickedOKButton(id) {
  tkOwner->setPMState(int(checkPMState->state()), getDevIndex());
}
