#pragma once
// What the seven device view controllers share: the device index and the
// owner (the application delegate, not retained) they report to.

#include <AppKit/NSViewController.h>

class NSBundle;
class NSString;
class USBControlPanelAppDelegate;

class TKViewController : public NSViewController {
 public:
  TKViewController* initWithNibName(NSString* nibName, NSBundle* bundle, int tkIndex,
                                    USBControlPanelAppDelegate* tkOwner);
  int getDevIndex() const { return tkIndex; }
  // Sends the view's settings through the owner; views without settings send nothing.
  virtual void clickedOKButton(id sender);

 protected:
  int tkIndex = 0;
  USBControlPanelAppDelegate* tkOwner = nullptr;
};
