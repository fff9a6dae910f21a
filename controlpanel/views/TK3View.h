#pragma once
// The TK3 tab: the AL check box.

#include "TKViewController.h"

class NSButton;

class TK3View final : public TKViewController {
 public:
  static NSView* BuildNib(NSObject* owner);

  void setALStateCheck(int value);
  void clickedOKButton(id sender) override;

  NSButton* checkALState = nullptr;
};
