#pragma once

#include <QString>
#include <memory>

#include "VXImplCache.h"
#include "VXParamID.h"
#include "VXParameterAccessorAbstractImpl.h"

// The parameter implementations of the process, one per device id and
// parameter id while held.
class VXParameterAccessorService {
 public:
  static VXParameterAccessorService& instance();

  std::shared_ptr<VXParameterAccessorAbstractImpl> implementation(const QString& deviceID,
                                                                  VXParamID::ID paramID);

 private:
  VXParameterAccessorService();

  VXImplCache<VXParameterAccessorAbstractImpl, QString, VXParamID::ID> cache_;
};
