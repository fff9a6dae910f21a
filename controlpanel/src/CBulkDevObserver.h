#pragma once
// Hears a DJ7 audio device's parameter changes (on Core Audio's notification
// thread) and tells the main thread with a 'Vusb' 2 event.

#include <TComObject.h>
#include <USBBulk/IUsbBulkDev.h>

#include <cstdint>

#include "ObserverOwner.h"

class CUSBBulk;

class CBulkDevObserver final : public TComObject<CBulkDevObserver, IUsbBulkDevObserver> {
 public:
  CBulkDevObserver() { Init_CBulkDevObserver(); }
  int Init_CBulkDevObserver();
  // A null client clears the owner.
  void SetOwnerInfo(IUsbBulkDev* device, CUSBBulk* client, uint32_t deviceIndex);
  HRESULT Event(_USBBULKDEV_EVENT event) override;

 private:
  struct Owner {
    IUsbBulkDev* device;
    CUSBBulk* client;
    uint32_t deviceIndex;
  };
  ObserverOwner<Owner> owner_;
};
