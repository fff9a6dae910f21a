#pragma once

#include <QPointer>

#include "VXFirmwareUpdaterAbstractImpl.h"

// The implementation this test program's updater factory made last.
extern QPointer<VXFirmwareUpdaterAbstractImpl> lastCreatedUpdater;
