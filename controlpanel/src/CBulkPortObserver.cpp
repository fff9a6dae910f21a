/*
 * Passes port events to the client's BulkEvent() with the device index, after checking that they
 * come from the port stored with it.
 */
#include "CBulkPortObserver.h"

#include "CUSBBulk.h"

int CBulkPortObserver::Init_CBulkPortObserver() {
  owner_.Set(std::nullopt);
  return 0;
}

void CBulkPortObserver::SetOwnerInfo(IUsbBulkPort* port, CUSBBulk* client, uint32_t deviceIndex) {
  owner_.Set(client != nullptr ? std::optional<Owner>(Owner{port, client, deviceIndex})
                               : std::nullopt);
}

HRESULT CBulkPortObserver::Event(IUsbBulkPort* port, _USBBULKPORT_EVENT event, unsigned long first,
                                 unsigned long second) {
  // Stays S_OK unless the lambda, which writes it by reference, meets a foreign port.
  HRESULT result = S_OK;
  owner_.With([&](const Owner& owner) {
    if (port != owner.port) {
      result = E_FAIL;
      return;
    }
    owner.client->BulkEvent(event, owner.deviceIndex, first, second);
  });
  return result;
}
