/*
 * Shows a message and one button. A click goes through target and action to the controller, which
 * passes the request to the owner without a device index.
 */
#include "TK5XView.h"

#include <AppKit/NSButton.h>

#include "NibControls.h"
#include "USBControlPanelAppDelegate.h"

NSView* TK5XView::BuildNib(NSObject* owner) {
  auto* controller = static_cast<TK5XView*>(owner);
  auto* view = new NSView(NSMakeRect(0, 0, 440, 60));
  nib::Label(view, NSMakeRect(20, 30, 400, 24), "A device's input is set to a non-mixable format.");
  // setButtonStatus goes through this pointer, so the nib has to be built first.
  controller->buttonRtoM = nib::PushButton(view, NSMakeRect(20, 2, 200, 26), "Set to mixable",
                                           controller, ns_selector(&TK5XView::clickedRtoMButton));
  return view;
}

void TK5XView::setButtonStatus(BOOL enabled) {
  buttonRtoM->setEnabled(enabled);
}

void TK5XView::clickedRtoMButton(id) {
  tkOwner->setMixableMode();
}
