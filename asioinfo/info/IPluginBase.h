#pragma once
// The start and stop operations a host calls on a component it created.

#include "base/FUnknown.h"

namespace Quenhardt {

class IPluginBase : public FUnknown {
 public:
  // Slot 3: context is the host's context object.
  virtual Result initialize(FUnknown* context) = 0;
  // Slot 4.
  virtual Result terminate() = 0;

  static constexpr FUID iid{0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625};

 protected:
  ~IPluginBase() = default;
};

}  // namespace Quenhardt
