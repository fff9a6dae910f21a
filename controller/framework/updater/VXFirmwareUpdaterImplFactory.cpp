#include "VXFirmwareUpdaterImplFactory.h"

// No mixer implementation is built into this framework yet, so every id
// yields none and the facade answers its defaults.
VXFirmwareUpdaterAbstractImpl* VXFirmwareUpdaterImplFactory::createVXImpl(const QString&) {
  return nullptr;
}
