/*
 * Keeps the device index and the owner for the derived views and gives them an OK handler that
 * does nothing.
 */
#include "TKViewController.h"

TKViewController* TKViewController::initWithNibName(NSString* nibName, NSBundle* bundle, int index,
                                                    USBControlPanelAppDelegate* owner) {
  tkIndex = index;
  tkOwner = owner;
  // Index and owner are stored first, so they are already in place while the base initializer
  // runs.
  NSViewController::initWithNibName(nibName, bundle);
  return this;
}

void TKViewController::clickedOKButton(id) {}
