/*
 * Passes parameter changes to the bridge, and still answers S_OK when the bridge has already
 * detached.
 */
#include "BulkDevObserver.h"

#include "BulkDevNotificationBridge.h"

HRESULT BulkDevObserver::Event(_USBBULKDEV_EVENT event) {
  if (event != USBBULKDEV_EVENT_PARAMETER_CHANGED) return E_FAIL;
  withBridge([](BulkDevNotificationBridge& bridge) { bridge.changed(); });
  return S_OK;
}
