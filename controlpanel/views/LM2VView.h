#pragma once
// The shared pane that tells a device set to SuperSpeed is not connected so.

#include "TKViewController.h"

class LM2VView final : public TKViewController {
 public:
  static NSView* BuildNib(NSObject* owner);
};
