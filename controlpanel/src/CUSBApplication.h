#pragma once
// The control panel's engine: the last known value of every switch item of
// up to three devices, the requests sent and not yet answered with their
// sweep and re-initialisations, the TK9X poll, the devices' audio state
// through Core Audio, and the version and notice lines. Main thread only.

#include <CoreAudio/AudioHardware.h>
#include <CoreFoundation/CFRunLoop.h>
#include <USBBulk/UsbBulkRecords.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CUSBBulk.h"
#include "ERequest.h"
#include "USBBulkInfo.h"

class NSString;

class CUSBApplication {
 public:
  CUSBApplication();
  virtual ~CUSBApplication();
  CUSBApplication(const CUSBApplication&) = delete;
  CUSBApplication& operator=(const CUSBApplication&) = delete;

  // Start-up: 0, or the failing step's code (the engine is cleaned up then,
  // and every operation answers as without devices).
  int Init();
  // Re-opens every device and asks its values: 0 or −1.
  int InitBulk();
  // Asks every TK9X device's SR value: 0 or −1.
  int InitTK9XHA();
  void BulkTimerEvent();
  void TK9XHATimerEvent() { InitTK9XHA(); }
  CFRunLoopTimerRef GetBulkTimerRef() const { return bulkTimer_; }
  CFRunLoopTimerRef GetTK9XHATimerRef() const { return tk9xTimer_; }

  int DeviceChange();
  int ParameterChange() { return UpdateSystemInfo(); }
  int UpdateSystemInfo();
  // Takes one reply: its item kind, or −1 when none could be read.
  int BulkEvent();

  // Sends a get request for the item of device i and records it: 0, or the
  // bulk client's code.
  int RequestItem(uint32_t i, ERequest item);
  int GetPMState(uint32_t i) { return RequestItem(i, ePMState); }
  int GetALState(uint32_t i) { return RequestItem(i, eALState); }
  int GetALMode(uint32_t i) { return RequestItem(i, eALMode); }
  int GetSSMode(uint32_t i) { return RequestItem(i, eSSMode); }
  int GetSRMode(uint32_t i) { return RequestItem(i, eSRMode); }
  int GetCSMode(uint32_t i) { return RequestItem(i, eCSMode); }
  // Sends a set request and records it when sent; a failure is silent.
  void SetItemIndex(uint32_t i, ERequest item, int value);
  void SetPMStateIndex(uint32_t i, int value) { SetItemIndex(i, ePMState, value); }
  void SetALStateIndex(uint32_t i, int value) { SetItemIndex(i, eALState, value); }
  void SetALModeIndex(uint32_t i, int value) { SetItemIndex(i, eALMode, value); }
  void SetSSModeIndex(uint32_t i, int value) { SetItemIndex(i, eSSMode, value); }
  void SetSRModeIndex(uint32_t i, int value) { SetItemIndex(i, eSRMode, value); }
  void SetCSModeIndex(uint32_t i, int value) { SetItemIndex(i, eCSMode, value); }

  // The stored values (0 for an index out of range).
  int GetItemIndex(uint32_t i, ERequest item) const;
  int GetPMStateIndex(uint32_t i) const { return GetItemIndex(i, ePMState); }
  int GetALStateIndex(uint32_t i) const { return GetItemIndex(i, eALState); }
  int GetALModeIndex(uint32_t i) const { return GetItemIndex(i, eALMode); }
  int GetSSModeIndex(uint32_t i) const { return GetItemIndex(i, eSSMode); }
  // Below 6, else 0.
  unsigned GetSRModeIndex(uint32_t i) const;
  // Below 3, else 0.
  unsigned GetCSModeIndex(uint32_t i) const;

  unsigned GetDeviceNum() const;
  int GetDeviceModelID(uint32_t i) const;
  // Autoreleased; "----" for an index past the list.
  NSString* GetDeviceName(uint32_t i) const;
  AudioObjectID GetAudioObjectID(uint32_t i) const;
  bool IsUnmixable(uint32_t i) const;
  bool IsAudioActive(uint32_t i) const;
  bool IsSS(uint32_t i) const;
  void SetMixableMode(uint32_t i);

  std::string GetVersionString() const;
  std::string GetCopyrightString() const;

  // Stops the timers, frees the list and the client.
  void CleanUp();
  // Deletes the engine.
  void Terminate() { delete this; }

  // For tests.
  const std::vector<USBBulkInfo>& PendingRequests() const { return pending_; }
  uint32_t RetryCount() const { return retryCount_; }
  CUSBBulk* BulkClient() const { return pUSBBulk_; }

 private:
  void RecordRequest(ERequest item);
  void ReleasePending();
  // The device's Core Audio UID; empty when its stored count is out of bounds.
  std::u16string DeviceUID(uint32_t i) const;
  const tagUBDEVINFO* Device(uint32_t i) const;

  int values_[kRequestCount][MAX_DEVICE_NUM] = {};
  CFRunLoopTimerRef bulkTimer_ = nullptr;
  std::vector<USBBulkInfo> pending_;
  uint32_t retryCount_ = 0;
  CUSBBulk* pUSBBulk_ = nullptr;
  tagUBDEVDATA* pDevData_ = nullptr;
  CFRunLoopTimerRef tk9xTimer_ = nullptr;
};

// The callback of both run-loop timers; info is the engine.
void USBEventLoopTimerProc(CFRunLoopTimerRef timer, void* info);
