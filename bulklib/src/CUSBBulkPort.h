#pragma once
// One port of a device: a Core MIDI entity whose destination takes the
// messages and whose source delivers what the device sends.

#include <CoreMIDI/CoreMIDI.h>
#include <TComObject.h>
#include <USBBulk/IUsbBulkPort.h>

#include <atomic>
#include <memory>

#include "CCriticalSection.h"
#include "CSendDataThread.h"
#include "ObserverList.h"

class CUSBBulkPort final : public TComObject<CUSBBulkPort, IUsbBulkPort> {
 public:
  // Count 1, send thread made and suspended; null when memory runs out.
  static CUSBBulkPort* Create();

  HRESULT RegisterObserver(uint32_t mask, IUsbBulkPortObserver* observer) override;
  HRESULT Output(uint32_t kind, uint32_t length, uint8_t* bytes, unsigned long cookie) override;
  HRESULT Reset(uint32_t) override { return E_NOTIMPL; }

  // Keeps the first entity it is given, starts the send thread (which greets
  // the device), waits 500 ms and connects through the library's client.
  HRESULT SetUSBBulkPortInfoAndConnect(MIDIEntityRef entity, MIDIClientRef libraryClient);
  // On the send thread, at each wake-up.
  void SendDataToPort();
  // Destroy_CUSBBulkPort, when the count reaches 0.
  void Destroy();

 private:
  struct Message {
    uint32_t kind = 0;
    std::atomic<uint32_t> length{0};  // 0: the slot is free
    unsigned long cookie = 0;
    uint8_t bytes[kUsbBulkMaxMessage];
  };

  CUSBBulkPort() = default;
  // Waits for the message in flight, stops the send thread, disconnects,
  // releases the observers and deletes the port.
  void Close();
  HRESULT Connect();
  void DisposeMIDIPorts();
  // Pieces of at most 256 bytes, one packet list each; false at the first
  // failed send.
  bool SendPieces(const uint8_t* bytes, uint32_t length);
  void Received(const MIDIPacketList& list);
  static void ReceiveProc(const MIDIPacketList* list, void* readRefCon, void* sourceRefCon);

  bulklib::ObserverList<IUsbBulkPortObserver> observers_;
  MIDIEntityRef entity_ = 0;
  MIDIPortRef inputPort_ = 0;
  MIDIPortRef outputPort_ = 0;
  MIDIEndpointRef destination_ = 0;
  std::unique_ptr<Message> inFlight_;  // the send thread's
  std::unique_ptr<Message> pending_;   // under lock_
  bool entitySet_ = false;
  CCriticalSection lock_;
  CCriticalSection sendLock_;  // one message's pieces at a time
  CSendDataThread sendThread_;
  std::atomic<bool> closing_{false};
  MIDIClientRef client_ = 0;
};
