#pragma once
// What the factory asks of a host's context object. The factory calls only
// slot 7, a yes-or-no answer that picks the host mode; slots 3 to 6 belong to
// the host and are never called here.

#include "base/FUnknown.h"

namespace Quenhardt {

class IHostContext : public FUnknown {
 public:
  virtual Result hostSlot3() = 0;
  virtual Result hostSlot4() = 0;
  virtual Result hostSlot5() = 0;
  virtual Result hostSlot6() = 0;
  // Slot 7: true makes the factory's host mode 2, false 1.
  virtual bool isSecondMode() = 0;

  static constexpr FUID iid{0x97E507DA, 0xE5594EEA, 0xA5AC4042, 0xE458F2B4};

 protected:
  ~IHostContext() = default;
};

}  // namespace Quenhardt
