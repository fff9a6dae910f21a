#pragma once
// An object that can be told that another one changed.

#include "FUnknown.h"

namespace Quenhardt {

class IDependent : public FUnknown {
 public:
  // Slot 3.
  virtual void update(FUnknown* changedUnknown, int32_t message) = 0;

  static constexpr FUID iid{0xF52B7AAE, 0xDE72416D, 0x8AF18ACE, 0x9DD7BD5E};

 protected:
  ~IDependent() = default;
};

}  // namespace Quenhardt
