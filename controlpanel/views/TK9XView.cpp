/*
 * Edits a device's sample rate and clock source through two popups. The item positions are the
 * values exchanged with the owner, so the order of the titles matters. OK sends the clock source
 * first.
 */
#include "TK9XView.h"

#include <Foundation/NSNumber.h>

#include "NibControls.h"
#include "USBControlPanelAppDelegate.h"

NSView* TK9XView::BuildNib(NSObject* owner) {
  auto* controller = static_cast<TK9XView*>(owner);
  NSView* view = nib::DeviceView();
  nib::Label(view, NSMakeRect(20, 100, 140, 20), "Sample rate");
  controller->checkSRMode =
      nib::PopUp(view, NSMakeRect(170, 98, 160, 24),
                 {"44.1 kHz", "48 kHz", "88.2 kHz", "96 kHz", "176.4 kHz", "192 kHz"});
  nib::Label(view, NSMakeRect(20, 60, 140, 20), "Clock source");
  controller->checkCSMode =
      nib::PopUp(view, NSMakeRect(170, 58, 160, 24), {"Internal", "Optical", "Coaxial"});
  return view;
}

void TK9XView::setSRModeCheck(int value) {
  // A popup takes its object value as an item index: 1 selects 48 kHz.
  checkSRMode->setObjectValue(NSNumber::numberWithInt(value));
}

void TK9XView::setCSModeCheck(int value) {
  checkCSMode->setObjectValue(NSNumber::numberWithInt(value));
}

int TK9XView::getCSModeCheck() const {
  return int(checkCSMode->indexOfSelectedItem());
}

void TK9XView::setSRModeStatus(BOOL enabled) {
  // This changes the popup alone; clickedOKButton goes by the clock source, not by this state.
  checkSRMode->setEnabled(enabled);
}

void TK9XView::clickedOKButton(id) {
  const int cs = getCSModeCheck();
  tkOwner->setCSMode(cs, getDevIndex());
  // Index 0 is Internal. With Optical or Coaxial chosen the rate is not sent, whatever its popup
  // shows.
  if (cs == 0) tkOwner->setSRMode(int(checkSRMode->indexOfSelectedItem()), getDevIndex());
}
