#pragma once
// The port bridge's observer of one bulk port.

#include <USBBulk/IUsbBulkPort.h>

#include "TBridgeObserver.h"

class BulkPortNotificationBridge;

class BulkPortObserver final
    : public TBridgeObserver<BulkPortObserver, IUsbBulkPortObserver, BulkPortNotificationBridge> {
 public:
  using TBridgeObserver::TBridgeObserver;
  // Received data goes to the bridge (E_FAIL without record or bytes); send
  // done is answered 0, a receive error E_FAIL, and neither reaches it.
  HRESULT Event(IUsbBulkPort* port, _USBBULKPORT_EVENT event, unsigned long first,
                unsigned long second) override;
};
