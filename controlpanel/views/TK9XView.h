#pragma once
// The TK9X tab: SR mode (six items) and CS mode (three items) popups.

#include "TKViewController.h"

class NSPopUpButton;

class TK9XView final : public TKViewController {
 public:
  static NSView* BuildNib(NSObject* owner);

  void setSRModeCheck(int value);
  void setCSModeCheck(int value);
  int getCSModeCheck() const;
  void setSRModeStatus(BOOL enabled);
  // CS always; SR only while CS is at index 0.
  void clickedOKButton(id sender) override;

  NSPopUpButton* checkSRMode = nullptr;
  NSPopUpButton* checkCSMode = nullptr;
};
