/*
 * Shows one device setting as a check box: the nib builder stores the box in the controller, the
 * setter loads it, and OK sends its state with the device index to the owner.
 */
#include "TK3View.h"

#include <AppKit/NSButton.h>

#include "NibControls.h"
#include "USBControlPanelAppDelegate.h"

NSView* TK3View::BuildNib(NSObject* owner) {
  auto* controller = static_cast<TK3View*>(owner);
  NSView* view = nib::DeviceView();
  controller->checkALState = nib::CheckBox(view, NSMakeRect(20, 100, 300, 24), "Auto level");
  return view;
}

void TK3View::setALStateCheck(int value) {
  checkALState->setState(value);
}

void TK3View::clickedOKButton(id) {
  tkOwner->setALState(int(checkALState->state()), getDevIndex());
}
