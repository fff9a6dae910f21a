#include "CBulkObserver.h"

#include "CUSBBulk.h"

int CBulkObserver::Init_CBulkObserver() {
  m_owner.Set(std::nullopt);
  return 0;
}

void CBulkObserver::SetOwnerInfo(CUSBBulk* client) {
  m_owner.Set(client != nullptr ? std::optional<Owner>(Owner{client}) : std::nullopt);
}

HRESULT CBulkObserver::Event(_USBBULK_EVENT event) {
  m_owner.With([&](const Owner& owner) { owner.client->BulkEvent(event); });
  return S_OK;
}
