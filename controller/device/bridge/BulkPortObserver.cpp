/*
 * Sorts a port's events and passes received bytes to the bridge.
 */
#include "BulkPortObserver.h"

#include "BulkPortNotificationBridge.h"

HRESULT BulkPortObserver::Event(IUsbBulkPort*, _USBBULKPORT_EVENT event, unsigned long first,
                                unsigned long) {
  if (event == USBBULKPORT_EVENT_SEND_DONE) return S_OK;
  if (event != USBBULKPORT_EVENT_DATA_RECEIVED) return E_FAIL;
  // For received data the first argument carries the address of a record. The bridge copies the
  // bytes before Event returns, so the record need not live longer.
  const auto* record = reinterpret_cast<const tagUBPDATA*>(first);
  if (record == nullptr || record->data == nullptr) return E_FAIL;
  withBridge([record](BulkPortNotificationBridge& bridge) {
    bridge.received(record->data, int(record->length));
  });
  return S_OK;
}
