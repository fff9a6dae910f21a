#pragma once
// The interface of the test plug-in bundles.

#include <CrossPlatformCOM.h>

constexpr V_GUID kTestCounterTypeID = V_GUID::fromString("5B0C2E4A-8F61-4D2B-9A77-1C3E5D7F9B20");

class ITestCounter : public IUnknown {
 public:
  static constexpr V_GUID kInterfaceID = V_GUID::fromString("0F3A9D21-6B7C-4E58-8D90-A1B2C3D4E5F6");

  virtual int32_t Increment() = 0;
  // The number of live objects in the bundle that made this one.
  virtual int32_t LiveComponents() = 0;
};
