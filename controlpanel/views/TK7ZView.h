#pragma once
// The TK7Z tab: the PM check box.

#include "TKViewController.h"

class NSButton;

class TK7ZView final : public TKViewController {
 public:
  static NSView* BuildNib(NSObject* owner);

  void setPMStateCheck(int value);
  void clickedOKButton(id sender) override;

  NSButton* checkPMState = nullptr;
};
