/*
 * Turns a library's device change into a call on the attached bridge and ignores other events.
 */
#include "BulkObserver.h"

HRESULT BulkObserver::Event(_USBBULK_EVENT event) {
  if (event == USBBULK_EVENT_DEVICE_CHANGED) {
    withBridge([](IBulkNotification& bridge) { bridge.notifyBulkDevConnectionChanged(); });
  }
  return S_OK;
}
