/*
 * Edits an on/off setting and a two-way mode that depends on it. A click on the box runs
 * checkALStateAction, which greys or restores the label and popup. OK sends the state and then the
 * mode, each with the device index.
 */
#include "TK5YView.h"

#include <AppKit/NSButton.h>
#include <AppKit/NSColor.h>
#include <AppKit/NSPopUpButton.h>
#include <AppKit/NSTextField.h>

#include "NibControls.h"
#include "USBControlPanelAppDelegate.h"

NSView* TK5YView::BuildNib(NSObject* owner) {
  auto* controller = static_cast<TK5YView*>(owner);
  NSView* view = nib::DeviceView();
  NSButton* box = nib::CheckBox(view, NSMakeRect(20, 100, 300, 24), "Auto level");
  box->setTarget(controller);
  box->setAction(ns_selector(&TK5YView::checkALStateAction));
  controller->checkALState = box;
  controller->labelALMode = nib::Label(view, NSMakeRect(40, 62, 120, 20), "Level mode");
  controller->checkALMode = nib::PopUp(view, NSMakeRect(170, 60, 160, 24), {"Voice", "Music"});
  return view;
}

void TK5YView::setALStateCheck(int value) {
  // Setting the state from code sends no action, so the label and popup keep their look until
  // checkALStateAction runs.
  checkALState->setState(value);
}

void TK5YView::setALModeCheck(int value) {
  // The value is the item's position: 0 selects Voice, 1 selects Music.
  checkALMode->selectItemAtIndex(value);
}

void TK5YView::checkALStateAction(id) {
  const bool on = checkALState->state() == NSControlStateValueOn;
  labelALMode->setTextColor(on ? NSColor::controlTextColor() : NSColor::disabledControlTextColor());
  checkALMode->setEnabled(on);
}

void TK5YView::clickedOKButton(id) {
  tkOwner->setALState(int(checkALState->state()), getDevIndex());
  tkOwner->setALMode(int(checkALMode->indexOfSelectedItem()), getDevIndex());
}
