#pragma once
// Hears what a device's first bulk port receives (on the Core MIDI receive
// thread): each 14-byte delivery goes into the reply ring and is announced
// to the main thread with a 'Bulk' 1 event.

#include <TComObject.h>
#include <USBBulk/IUsbBulkPort.h>

#include <cstdint>

#include "ObserverOwner.h"

class CUSBBulk;

class CBulkPortObserver final : public TComObject<CBulkPortObserver, IUsbBulkPortObserver> {
 public:
  CBulkPortObserver() { Init_CBulkPortObserver(); }
  int Init_CBulkPortObserver();
  // A null client clears the owner.
  void SetOwnerInfo(IUsbBulkPort* port, CUSBBulk* client, uint32_t deviceIndex);
  // E_FAIL for a port other than the observer's own.
  HRESULT Event(IUsbBulkPort* port, _USBBULKPORT_EVENT event, unsigned long first,
                unsigned long second) override;

 private:
  struct Owner {
    IUsbBulkPort* port;
    CUSBBulk* client;
    uint32_t deviceIndex;
  };
  ObserverOwner<Owner> owner_;
};
