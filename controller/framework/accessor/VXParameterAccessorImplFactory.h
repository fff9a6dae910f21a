#pragma once

#include <QString>

#include "VXParamID.h"

class VXParameterAccessorAbstractImpl;

// Makes the implementation of one device parameter; null when allocation fails.
class VXParameterAccessorImplFactory {
 public:
  virtual ~VXParameterAccessorImplFactory() = default;

  static VXParameterAccessorAbstractImpl* createVXImpl(const QString& deviceID,
                                                       const VXParamID::ID& paramID);
};
