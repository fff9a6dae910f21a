/*
 * Sends messages through the bulk port, either at once on the caller's thread or by way of queue_.
 * output() packs queued messages into a heap batch that stays with the port until its send-done;
 * SendObserverThread then frees the batch and calls ready(), which wakes this thread for another
 * pass. lock_ guards the queue and busy_, and code that needs both mutexes takes sendMutex_ first.
 */
#include "OutThread.h"

#include <PlatformClock/PlatformClock.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "SendObserverThread.h"
#include "UpdaterTiming.h"

OutThread::OutThread(IUsbBulkPort* port, const UpdaterTiming& timing)
    : IntervalThread(timing.outPeriodMs, "Out"),
      port_(port),
      sendWaitTries_(timing.sendWaitTries),
      sendWaitMs_(timing.sendWaitMs) {
  if (port_ != nullptr) {
    sendObserver_ = new SendObserverThread(this);
    sendObserver_->start();
    port_->RegisterObserver(USBBULKPORT_EVENT_SEND_DONE, sendObserver_);
  }
  start();
}

OutThread::~OutThread() {
  // Ended here because run() uses members that are destroyed before the base class.
  stop();
  if (sendObserver_ != nullptr) {
    port_->RegisterObserver(0, sendObserver_);
    // The port may still hold a reference from a send-done it was reporting
    // during the removal; the observer's thread must not outlive its owner.
    sendObserver_->stop();
    sendObserver_->Release();
  }
  clearBuf();
}

void OutThread::sleep(int ms) {
  platform::clock::sleepFor(uint64_t(ms) * 1'000'000);
}

// Checks first and sleeps after, with lock_ released so output() and ready() can change what is
// waited for.
bool OutThread::waitUntil(bool (OutThread::*clear)() const) {
  for (int i = 0; i < sendWaitTries_; ++i) {
    {
      std::lock_guard guard(lock_);
      if ((this->*clear)()) return true;
    }
    sleep(sendWaitMs_);
  }
  return false;
}

bool OutThread::sendSysEx(const std::vector<uint8_t>& message, bool queued) {
  if (queued) {
    std::lock_guard guard(lock_);
    queue_.push_back(message);
    queuedBytes_ += uint32_t(message.size());
    // While a batch is out, ready() does the waking.
    if (!busy_) wake();
    return true;
  }
  // After the waits it sends anyway: a lost send-done must not block forever.
  waitUntil(&OutThread::notBusy);
  waitUntil(&OutThread::queueEmpty);
  if (port_ == nullptr) return false;
  std::lock_guard send(sendMutex_);
  std::vector<uint8_t> copy = message;
  return port_->Output(OUTPUT_SYNC, uint32_t(copy.size()), copy.data(), 0) >= 0;
}

void OutThread::output() {
  {
    std::lock_guard guard(lock_);
    if (queuedBytes_ == 0 || port_ == nullptr) return;
  }
  std::lock_guard send(sendMutex_);
  std::lock_guard guard(lock_);
  while (queuedBytes_ > 0) {
    const uint32_t size = std::min(queuedBytes_, kLongestBatch);
    auto* batch = new (std::nothrow) uint8_t[size];
    if (batch == nullptr) return;
    // Whole messages first; the one that does not fit is split.
    uint32_t filled = 0;
    // With 40000 and 30000 bytes queued, a 65536-byte batch takes the first message whole and
    // 25536 bytes of the second; the other 4464 stay at the front of the queue.
    size_t whole = 0;
    uint32_t splitPart = 0;
    for (const std::vector<uint8_t>& message : queue_) {
      const uint32_t take = std::min(uint32_t(message.size()), size - filled);
      std::memcpy(batch + filled, message.data(), take);
      filled += take;
      if (take < message.size()) {
        splitPart = take;
        break;
      }
      ++whole;
      if (filled == size) break;
    }
    // The batch's address comes back as the event's second value, which tells the observer what to
    // free.
    const HRESULT sent =
        port_->Output(OUTPUT_ASYNC_NOTIFY, size, batch, reinterpret_cast<unsigned long>(batch));
    if (FAILED(sent) && sent != E_PENDING) {
      delete[] batch;
      clearBuf();
      return;
    }
    // Set under lock_, so a send-done that arrives before Output returns cannot get through
    // ready() ahead of this mark.
    busy_ = true;
    queuedBytes_ -= size;
    queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(whole));
    if (splitPart > 0)
      queue_.front().erase(queue_.front().begin(), queue_.front().begin() + splitPart);
  }
}

void OutThread::ready() {
  std::lock_guard guard(lock_);
  busy_ = false;
  wake();
}

void OutThread::clearBuf() {
  std::lock_guard guard(lock_);
  queue_.clear();
  queuedBytes_ = 0;
}

void OutThread::run() {
  output();
}
