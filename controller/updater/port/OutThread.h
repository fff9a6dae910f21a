#pragma once
#include <USBBulk/IUsbBulkPort.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "IntervalThread.h"

class SendObserverThread;
struct UpdaterTiming;

// The sending side of an open bulk port: a message at once from the caller's
// thread, or queued messages handed to the plug-in from this thread in
// batches of at most 64 KiB, each followed by a send-done event.
class OutThread : public IntervalThread {
 public:
  static constexpr uint32_t kLongestBatch = kUsbBulkMaxMessage;

  // The port stays the caller's; a null port sends nothing.
  OutThread(IUsbBulkPort* port, const UpdaterTiming& timing);
  ~OutThread() override;

  // Immediate (queued false): waits a while for a running batch and the
  // queue, then sends on this thread; false without a port or when the
  // plug-in refuses. Queued: always true.
  bool sendSysEx(const std::vector<uint8_t>& message, bool queued);
  // One pass of the queued send.
  void output();
  // The batch in the plug-in's hands is done.
  void ready();
  void clearBuf();
  static void sleep(int ms);

 protected:
  void run() override;

 private:
  bool waitUntil(bool (OutThread::*clear)() const);
  bool notBusy() const { return !busy_; }
  bool queueEmpty() const { return queue_.empty(); }

  IUsbBulkPort* const port_;
  const int sendWaitTries_;
  const int sendWaitMs_;
  SendObserverThread* sendObserver_ = nullptr;
  // Held around every Output, so an immediate send and a batch never overlap.
  // lock_ is never held while the plug-in sends (a sync send pauses on the
  // clock), so the periodic pass and send-done never wait behind one.
  std::mutex sendMutex_;
  // Under lock_.
  std::deque<std::vector<uint8_t>> queue_;
  uint32_t queuedBytes_ = 0;
  bool busy_ = false;
};
