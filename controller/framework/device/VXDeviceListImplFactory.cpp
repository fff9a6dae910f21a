/*
 * Builds the parentless placeholder search, which the caller has to own.
 */
#include "VXDeviceListImplFactory.h"

#include <new>

#include "VXDeviceListImpl_Template.h"

VXDeviceListAbstractImpl* VXDeviceListImplFactory::createVXImpl() {
  return new (std::nothrow) VXDeviceListImpl_Template();
}
