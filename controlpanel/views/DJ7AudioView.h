#pragma once
// The DJ7 audio tab: the USB mode radio group (row 0 SS mode 1, row 1 SS
// mode 0) and a note shown while the device's audio runs.

#include "TKViewController.h"

class NSMatrix;
class NSTextField;

class DJ7AudioView final : public TKViewController {
 public:
  static NSView* BuildNib(NSObject* owner);

  void setSSModeCheck(int value);
  void setButtonStatus(BOOL enabled);
  // YES hides the note.
  void setTextStatus(BOOL hidden);
  void clickedOKButton(id sender) override;

  NSMatrix* selectUSBMode = nullptr;
  NSTextField* textUSBMode = nullptr;
};
