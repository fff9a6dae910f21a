/*
 * Passes device events to the client's BulkEvent() with the device index from the stored owner.
 */
#include "CBulkDevObserver.h"

#include "CUSBBulk.h"

int CBulkDevObserver::Init_CBulkDevObserver() {
  owner_.Set(std::nullopt);
  return 0;
}

void CBulkDevObserver::SetOwnerInfo(IUsbBulkDev* device, CUSBBulk* client, uint32_t deviceIndex) {
  owner_.Set(client != nullptr ? std::optional<Owner>(Owner{device, client, deviceIndex})
                               : std::nullopt);
}

HRESULT CBulkDevObserver::Event(_USBBULKDEV_EVENT event) {
  owner_.With([&](const Owner& owner) { owner.client->BulkEvent(event, owner.deviceIndex); });
  // The answer is S_OK whatever the client made of the event.
  return S_OK;
}
