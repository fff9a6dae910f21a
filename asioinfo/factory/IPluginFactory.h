#pragma once
// The factory interfaces a host calls, in one table: slots 3 to 6, then 7,
// then 8 and 9.

#include "factory/PluginRecords.h"

namespace Quenhardt {

class IPluginFactory : public FUnknown {
 public:
  // Slot 3: result 0 whether or not out is null.
  virtual Result getFactoryInfo(FactoryInformation* out) = 0;
  // Slot 4.
  virtual int32_t countClasses() = 0;
  // Slot 5.
  virtual Result getClassInfo(int32_t index, ClassInformation* out) = 0;
  // Slot 6: on success *object holds the only reference; a null object is
  // an invalid argument.
  virtual Result createInstance(const uint8_t* classId, const uint8_t* iid, void** object) = 0;

  static constexpr FUID iid{0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F};

 protected:
  ~IPluginFactory() = default;
};

class IPluginFactory2 : public IPluginFactory {
 public:
  // Slot 7.
  virtual Result getClassInfo2(int32_t index, ClassInformationExtended* out) = 0;

  static constexpr FUID iid{0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB};

 protected:
  ~IPluginFactory2() = default;
};

class IPluginFactory3 : public IPluginFactory2 {
 public:
  // Slot 8.
  virtual Result getClassInfoUnicode(int32_t index, ClassInformationUnicode* out) = 0;
  // Slot 9: the host's context object, asked for IHostContext.
  virtual Result setHostContext(FUnknown* context) = 0;

  static constexpr FUID iid{0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931};

 protected:
  ~IPluginFactory3() = default;
};

}  // namespace Quenhardt
