// This test program's updater factory: the framework's placeholder
// implementation for every non-empty id, so the facade can be shown with an
// implementation behind it. It takes the place of the framework's own
// factory at link time.

#include "TemplateUpdaterFactory.h"

#include <new>

#include "VXFirmwareUpdaterImplFactory.h"
#include "VXFirmwareUpdaterImpl_Template.h"

QPointer<VXFirmwareUpdaterAbstractImpl> lastCreatedUpdater;

VXFirmwareUpdaterAbstractImpl* VXFirmwareUpdaterImplFactory::createVXImpl(const QString& deviceID) {
  if (deviceID.isEmpty()) return nullptr;
  auto* created = new (std::nothrow) VXFirmwareUpdaterImpl_Template(deviceID);
  lastCreatedUpdater = created;
  return created;
}
