/*
 * Builds a small pane with one fixed message; the owner goes unused, since nothing in the pane
 * changes later.
 */
#include "LM2VView.h"

#include "NibControls.h"

NSView* LM2VView::BuildNib(NSObject*) {
  auto* view = new NSView(NSMakeRect(0, 0, 440, 60));
  nib::Label(view, NSMakeRect(20, 10, 400, 44),
             "A device set to USB 3.0 is not connected at SuperSpeed. Connect it to a USB 3.0 "
             "port to use that mode.");
  return view;
}
