#include "VXFirmwareUpdaterImplFactory.h"

// This build carries no mixer implementation: every id yields none, and
// the facade answers its defaults.
VXFirmwareUpdaterAbstractImpl* VXFirmwareUpdaterImplFactory::createVXImpl(const QString&) {
  return nullptr;
}
