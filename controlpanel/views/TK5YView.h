#pragma once
// The TK5Y tab: the AL check box and the LM popup, greyed while AL is off.

#include "TKViewController.h"

class NSButton;
class NSPopUpButton;
class NSTextField;

class TK5YView final : public TKViewController {
 public:
  static NSView* BuildNib(NSObject* owner);

  void setALStateCheck(int value);
  void setALModeCheck(int value);
  void checkALStateAction(id sender);
  // AL, then LM even while AL is off.
  void clickedOKButton(id sender) override;

  NSButton* checkALState = nullptr;
  NSTextField* labelALMode = nullptr;
  NSPopUpButton* checkALMode = nullptr;
};
