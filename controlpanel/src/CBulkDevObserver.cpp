#include "CBulkDevObserver.h"

#include "CUSBBulk.h"

int CBulkDevObserver::Init_CBulkDevObserver() {
  m_owner.Set(std::nullopt);
  return 0;
}

void CBulkDevObserver::SetOwnerInfo(IUsbBulkDev* device, CUSBBulk* client, uint32_t deviceIndex) {
  m_owner.Set(client != nullptr ? std::optional<Owner>(Owner{device, client, deviceIndex})
                                : std::nullopt);
}

HRESULT CBulkDevObserver::Event(_USBBULKDEV_EVENT event) {
  m_owner.With([&](const Owner& owner) { owner.client->BulkEvent(event, owner.deviceIndex); });
  return S_OK;
}
