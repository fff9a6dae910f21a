#include "VXFirmwareUpdaterImplFactory.h"

#include <new>

#include "VXFirmwareUpdaterImpl_QK10.h"

// Any non-empty id selects the mixer implementation; what the id says only
// matters to it.
VXFirmwareUpdaterAbstractImpl* VXFirmwareUpdaterImplFactory::createVXImpl(const QString& deviceID) {
  if (deviceID.isEmpty()) return nullptr;
  return new (std::nothrow) VXFirmwareUpdaterImpl_QK10(deviceID);
}
