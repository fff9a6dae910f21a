/*
 * Builds the DJ7 settings view in code and carries the USB mode between its two-row matrix and the
 * delegate. Row 0 is USB 3.0 and row 1 is USB 2.0, the reverse of the device's value.
 */
#include "DJ7AudioView.h"

#include <AppKit/NSMatrix.h>
#include <AppKit/NSTextField.h>
#include <Foundation/NSString.h>

#include "NibControls.h"
#include "USBControlPanelAppDelegate.h"

NSView* DJ7AudioView::BuildNib(NSObject* owner) {
  auto* controller = static_cast<DJ7AudioView*>(owner);
  NSView* view = nib::DeviceView();
  nib::Label(view, NSMakeRect(20, 110, 140, 20), "USB mode");
  auto* matrix = new NSMatrix(NSMakeRect(170, 70, 240, 60), 2, 1);
  matrix->setTitleOfCellAtRow(0, 0, NSString::stringWithUTF8String("USB 3.0 (SuperSpeed)"));
  matrix->setTitleOfCellAtRow(1, 0, NSString::stringWithUTF8String("USB 2.0"));
  matrix->selectCellAtRow(1, 0);
  view->addSubview(matrix);
  // The superview holds its own reference, which keeps the controller's pointer valid.
  matrix->release();
  controller->selectUSBMode = matrix;
  controller->textUSBMode =
      nib::Label(view, NSMakeRect(20, 20, 400, 40),
                 "The USB mode can be changed only while no application uses the device's audio.");
  return view;
}

void DJ7AudioView::setSSModeCheck(int value) {
  // Maps 1 to row 0 and 0 to row 1; other values fall outside the two rows.
  selectUSBMode->selectCellAtRow(value ^ 1, 0);
}

void DJ7AudioView::setButtonStatus(BOOL enabled) {
  selectUSBMode->setEnabled(enabled);
}

void DJ7AudioView::setTextStatus(BOOL hidden) {
  textUSBMode->setHidden(hidden);
}

void DJ7AudioView::clickedOKButton(id) {
  // Passes the row, not the device value.
  tkOwner->setSSMode(int(selectUSBMode->selectedRow()), getDevIndex());
}
