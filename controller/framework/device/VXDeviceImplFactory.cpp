/*
 * Builds the parentless placeholder implementation, which the caller has to own.
 */
#include "VXDeviceImplFactory.h"

#include <new>

#include "VXDeviceImpl_Template.h"

VXDeviceAbstractImpl* VXDeviceImplFactory::createVXImpl(const QString& deviceID) {
  return new (std::nothrow) VXDeviceImpl_Template(deviceID);
}
