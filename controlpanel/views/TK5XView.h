#pragma once
// The shared pane with the mixable switch.

#include "TKViewController.h"

class NSButton;

class TK5XView final : public TKViewController {
 public:
  static NSView* BuildNib(NSObject* owner);

  void setButtonStatus(BOOL enabled);
  void clickedRtoMButton(id sender);

  NSButton* buttonRtoM = nullptr;
};
