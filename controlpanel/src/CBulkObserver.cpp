/*
 * Passes device-list events on to the client stored as owner; Init_CBulkObserver() and a null
 * client both clear it.
 */
#include "CBulkObserver.h"

#include "CUSBBulk.h"

int CBulkObserver::Init_CBulkObserver() {
  owner_.Set(std::nullopt);
  return 0;
}

void CBulkObserver::SetOwnerInfo(CUSBBulk* client) {
  owner_.Set(client != nullptr ? std::optional<Owner>(Owner{client}) : std::nullopt);
}

HRESULT CBulkObserver::Event(_USBBULK_EVENT event) {
  owner_.With([&](const Owner& owner) { owner.client->BulkEvent(event); });
  return S_OK;
}
