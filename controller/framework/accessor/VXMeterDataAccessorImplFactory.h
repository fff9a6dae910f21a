#pragma once

#include <QString>

#include "VXMeterID.h"

class VXMeterDataAccessorAbstractImpl;

// Makes the implementation of one device meter; null when allocation fails.
class VXMeterDataAccessorImplFactory {
 public:
  virtual ~VXMeterDataAccessorImplFactory() = default;

  static VXMeterDataAccessorAbstractImpl* createVXImpl(const QString& deviceID,
                                                       const VXMeterID::ID& meterID);
};
