#pragma once
// The plug-in's one class: tells a DAW host whether a Core Audio device is one
// of the maker's listed devices, from the device's name alone, and gives the
// model's flag. Holds no state beyond its count.

#include "base/FObject.h"
#include "info/IPluginBase.h"
#include "info/ITessivarInfo.h"

namespace Quenhardt {

class VelmorQuenhardtUSBASIOInfo : public FObject,
                                   public IPluginBase,
                                   public Tessivar::ITessivarInfo {
 public:
  static constexpr const char* kClassName = "VelmorQuenhardtUSBASIOInfo";

  // The factory's create function: a new object, its IPluginBase pointer
  // carrying the creation reference.
  static FUnknown* create(void* context);

  // Slot 0 answers IPluginBase and ITessivarInfo, then asks FObject.
  Result queryInterface(const uint8_t* iid, void** object) override;
  uint32_t addRef() override;
  uint32_t release() override;
  const char* className() const override;
  bool isTypeOf(const char* name, bool includeBaseClasses) const override;

  // Slots 12 and 13: nothing to start or stop.
  Result initialize(FUnknown* context) override;
  Result terminate() override;
  // Slot 14. A null result area is answered kReadFailed, reading nothing.
  Result getDeviceInfo(uint32_t deviceId, uint8_t* result) override;
};

}  // namespace Quenhardt
