#pragma once
// The device list bridge's observer of both bulk libraries.

#include <USBBulk/IUsbBulk.h>

#include "IBulkNotification.h"
#include "TBridgeObserver.h"

class BulkObserver final
    : public TBridgeObserver<BulkObserver, IUsbBulkObserver, IBulkNotification> {
 public:
  using TBridgeObserver::TBridgeObserver;
  // Always 0.
  HRESULT Event(_USBBULK_EVENT event) override;
};
