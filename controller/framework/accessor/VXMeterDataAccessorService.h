#pragma once

#include <QString>
#include <memory>

#include "VXImplCache.h"
#include "VXMeterDataAccessorAbstractImpl.h"
#include "VXMeterID.h"

// The meter implementations of the process, one per device id and meter id
// while held.
class VXMeterDataAccessorService {
 public:
  static VXMeterDataAccessorService& instance();

  std::shared_ptr<VXMeterDataAccessorAbstractImpl> implementation(const QString& deviceID,
                                                                  VXMeterID::ID meterID);

 private:
  VXMeterDataAccessorService();

  VXImplCache<VXMeterDataAccessorAbstractImpl, QString, VXMeterID::ID> cache_;
};
