#include "BulkDevObserver.h"

HRESULT BulkDevObserver::Event(_USBBULKDEV_EVENT event) {
  if (event != USBBULKDEV_EVENT_PARAMETER_CHANGED) return E_FAIL;
  withBridge([](IBulkDevNotification& bridge) { bridge.notifyBulkDevParameterChanged(); });
  return S_OK;
}
