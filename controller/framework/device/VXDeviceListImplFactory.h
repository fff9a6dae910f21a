#pragma once

class VXDeviceListAbstractImpl;

// Makes the device search implementation; null when allocation fails.
class VXDeviceListImplFactory {
 public:
  virtual ~VXDeviceListImplFactory() = default;

  static VXDeviceListAbstractImpl* createVXImpl();
};
