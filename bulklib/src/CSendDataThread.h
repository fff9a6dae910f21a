#pragma once
// A port's send thread: it greets the device with one active-sense message
// when it starts, then sends the port's pending message at every wake-up.

#include <CoreMIDI/CoreMIDI.h>

#include "CThread.h"

class CUSBBulkPort;

class CSendDataThread final : public CThread {
 public:
  CSendDataThread();
  ~CSendDataThread() override;

  using CThread::StartThread;
  // Suspended: only remembers the parameter; ResumeThread starts the thread.
  virtual HRESULT StartThread(bool suspended, void* parameter);
  // Starts a suspended thread; returns once it has sent its first message.
  HRESULT ResumeThread();
  // Also wakes the thread so it sees the request; a pending message is dropped.
  HRESULT StopThread() override;
  // Wakes the thread to send the port's pending message.
  void StartSendingData() { wake_.SetEvent(); }
  void SetUSBBulkPort(CUSBBulkPort* port) { port_ = port; }
  HRESULT SetMIDIEntity(MIDIEntityRef entity);

 private:
  static void* SendDataThreadProc(void* parameter);
  void SendActiveSense(MIDIPortRef port);

  CComSingleEvent wake_;
  CUSBBulkPort* port_ = nullptr;
  bool suspended_ = false;
  void* startParameter_ = nullptr;
  MIDIEntityRef entity_ = 0;
};
