#pragma once
// Hears the bulk plug-in's device-list changes (on the main run loop) and
// tells the main thread with a 'Vusb' 1 event.

#include <TComObject.h>
#include <USBBulk/IUsbBulk.h>

#include "ObserverOwner.h"

class CUSBBulk;

class CBulkObserver final : public TComObject<CBulkObserver, IUsbBulkObserver> {
 public:
  CBulkObserver() { Init_CBulkObserver(); }
  int Init_CBulkObserver();
  // Null clears the owner.
  void SetOwnerInfo(CUSBBulk* client);
  HRESULT Event(_USBBULK_EVENT event) override;

 private:
  struct Owner {
    CUSBBulk* client;
  };
  ObserverOwner<Owner> owner_;
};
