#pragma once
// The device bridge's observer of one bulk device.

#include <USBBulk/IUsbBulkDev.h>

#include "TBridgeObserver.h"

class BulkDevNotificationBridge;

class BulkDevObserver final
    : public TBridgeObserver<BulkDevObserver, IUsbBulkDevObserver, BulkDevNotificationBridge> {
 public:
  using TBridgeObserver::TBridgeObserver;
  // 0 for a parameter change, E_FAIL for any other event.
  HRESULT Event(_USBBULKDEV_EVENT event) override;
};
