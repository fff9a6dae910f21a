/*
 * Creates the placeholder implementation for every pair of ids, without a parent, so the caller
 * must take ownership.
 */
#include "VXParameterAccessorImplFactory.h"

#include <new>

#include "VXParameterAccessorImpl_Template.h"

VXParameterAccessorAbstractImpl* VXParameterAccessorImplFactory::createVXImpl(
    const QString& deviceID, const VXParamID::ID& paramID) {
  return new (std::nothrow) VXParameterAccessorImpl_Template(deviceID, paramID);
}
