/*
 * Creates the placeholder implementation for every pair of ids, without a parent, so the caller
 * must take ownership.
 */
#include "VXMeterDataAccessorImplFactory.h"

#include <new>

#include "VXMeterDataAccessorImpl_Template.h"

VXMeterDataAccessorAbstractImpl* VXMeterDataAccessorImplFactory::createVXImpl(
    const QString& deviceID, const VXMeterID::ID& meterID) {
  return new (std::nothrow) VXMeterDataAccessorImpl_Template(deviceID, meterID);
}
