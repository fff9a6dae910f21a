#include "SendObserverThread.h"

#include "OutThread.h"

SendObserverThread::SendObserverThread(OutThread* owner)
    : IntervalThread(kNoPeriod, "SendOb"), owner_(owner) {}

SendObserverThread::~SendObserverThread() {
  stop();
}

HRESULT SendObserverThread::QueryInterface(REFIID, LPVOID* ppv) {
  if (ppv != nullptr) *ppv = nullptr;
  return E_FAIL;
}

ULONG SendObserverThread::AddRef() {
  return ULONG(InterlockedIncrement(&refCount_));
}

ULONG SendObserverThread::Release() {
  // A count already at 0 or below stays there: nothing is deleted twice.
  int32_t seen = __atomic_load_n(&refCount_, __ATOMIC_SEQ_CST);
  while (seen > 0) {
    if (__atomic_compare_exchange_n(&refCount_, &seen, seen - 1, false, __ATOMIC_SEQ_CST,
                                    __ATOMIC_SEQ_CST)) {
      if (seen == 1) delete this;
      return ULONG(seen - 1);
    }
  }
  return 0;
}

// The batch is ours again whether or not every byte went out, so the success
// flag does not decide whether it is freed.
HRESULT SendObserverThread::Event(IUsbBulkPort*, _USBBULKPORT_EVENT event, unsigned long,
                                  unsigned long second) {
  if (event != USBBULKPORT_EVENT_SEND_DONE) return E_FAIL;
  delete[] reinterpret_cast<uint8_t*>(second);
  done_ = true;
  wake();
  return S_OK;
}

// Only after a send-done: the loop's first pass at start must not clear a
// busy mark that a batch set meanwhile.
void SendObserverThread::run() {
  if (done_.exchange(false)) owner_->ready();
}
