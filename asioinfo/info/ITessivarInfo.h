#pragma once
// The question a DAW host asks about a Core Audio device.

#include <cstdint>

#include "base/FUnknown.h"

namespace Tessivar {

class ITessivarInfo : public Quenhardt::FUnknown {
 public:
  enum : Quenhardt::Result {
    kListed = 0,      // result area: 1, the model's flag, 0
    kNotListed = 1,   // result area untouched
    kReadFailed = 2,  // no name could be read; result area untouched
  };
  static constexpr size_t kResultSize = 3;

  // Slot 3: deviceId is a Core Audio object id; result points at kResultSize bytes.
  virtual Quenhardt::Result getDeviceInfo(uint32_t deviceId, uint8_t* result) = 0;

  static constexpr Quenhardt::FUID iid{0x899EBA64, 0xF5E74BAD, 0xB4AD20C5, 0x1806B2C9};

 protected:
  ~ITessivarInfo() = default;
};

}  // namespace Tessivar
