#pragma once
#include <USBBulk/IUsbBulkPort.h>

#include <atomic>
#include <cstdint>

#include "IntervalThread.h"

class OutThread;

// Takes the port's send-done events: frees the batch that went out and, on
// its own thread, tells the output thread it may send the next one.
class SendObserverThread : public IntervalThread, public IUsbBulkPortObserver {
 public:
  explicit SendObserverThread(OutThread* owner);

  // Answers every query with a failure: nothing asks for it but the port.
  HRESULT QueryInterface(REFIID iid, LPVOID* ppv) override;
  ULONG AddRef() override;
  // Deletes the object when the count goes from 1 to 0.
  ULONG Release() override;
  HRESULT Event(IUsbBulkPort* port, _USBBULKPORT_EVENT event, unsigned long first,
                unsigned long second) override;

 protected:
  void run() override;

 private:
  ~SendObserverThread() override;

  OutThread* const owner_;
  // Counted atomically: the port's threads add and drop references too.
  int32_t refCount_ = 1;
  std::atomic<bool> done_{false};
};
