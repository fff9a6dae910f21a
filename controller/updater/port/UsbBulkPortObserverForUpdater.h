#pragma once
#include <TComObject.h>
#include <USBBulk/IUsbBulkPort.h>

#include <memory>
#include <mutex>

#include "MidiReceiveThread.h"

class ICommandEngine;

// The engine's observer on the mixer's bulk port: hands what the port
// receives to the receive thread.
class UsbBulkPortObserverForUpdater
    : public TComObject<UsbBulkPortObserverForUpdater, IUsbBulkPortObserver> {
 public:
  // One reference, no outer object, no factory.
  static UsbBulkPortObserverForUpdater* create();

  void Init_UsbBulkPortObserverForUpdater();
  // Starts the receive thread for the engine.
  void set(ICommandEngine* engine, int receivePeriodMs);
  // Stops and deletes the receive thread; deliveries after it are dropped.
  void clear();

  HRESULT Event(IUsbBulkPort* port, _USBBULKPORT_EVENT event, unsigned long first,
                unsigned long second) override;

 private:
  friend class TComObject<UsbBulkPortObserverForUpdater, IUsbBulkPortObserver>;
  UsbBulkPortObserverForUpdater() = default;
  ~UsbBulkPortObserverForUpdater() override;

  // Held during a delivery, so clear() waits for one in flight.
  std::mutex receiveMutex_;
  std::unique_ptr<MidiReceiveThread> receiveThread_;
};
