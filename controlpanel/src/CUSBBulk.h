#pragma once
// The control panel's client of the bulk plug-in: loads the bundle, keeps the
// device list current through observers, opens the first bulk port of each of
// up to three devices with a settings-protocol builder for it, and carries the
// replies the plug-in's threads receive over to the main thread through the
// reply ring. Everything but the observers' events runs on the main thread.

#include <CoreFoundation/CFPlugIn.h>
#include <USBBulk/IUsbBulk.h>
#include <USBBulk/IUsbBulkDev.h>
#include <USBBulk/IUsbBulkPort.h>
#include <pthread.h>

#include <cstdint>

#include "CBulkData.h"
#include "CBulkRequest.h"

class CBulkObserver;
class CBulkDevObserver;
class CBulkPortObserver;

inline constexpr uint32_t MAX_DEVICE_NUM = 3;

class CUSBBulk {
 public:
  // The bulk plug-in bundle's install places, tried in this order.
  static const char* const kBundlePaths[2];

  CUSBBulk();
  // Closes the devices and lets the plug-in go.
  virtual ~CUSBBulk();
  CUSBBulk(const CUSBBulk&) = delete;
  CUSBBulk& operator=(const CUSBBulk&) = delete;

  // Loads the plug-in and registers the device-list observer: 0 or −1.
  int Init();
  // 0, or −18 when no bundle was found (also for a null out).
  int GetPlugInRef(CFPlugInRef* plugIn);
  // The plug-in's device list into the record: 0; E_FAIL without library;
  // the plug-in's code when it fails (the record left as it was, anything
  // the plug-in handed out freed).
  HRESULT GetSystemInfo(tagUBDEVDATA* record);
  // Opens device i, its first port and its observers: 0 or −1, with the
  // device closed again after any failing step.
  int InitBulk(uint32_t i);
  void ClearBulkDev(uint32_t i);

  // The oldest reply of the ring becomes the current one; its device index
  // (MAX_DEVICE_NUM when the ring was empty) goes to deviceIndex.
  void OnBulkEvent(uint32_t* deviceIndex);
  // Frees the current reply.
  void OffBulkEvent();
  // The current reply decoded as the item with the current device's builder:
  // 0, or E_FAIL (no reply, another item, null out).
  HRESULT GetIndex(ERequest item, int* value);

  // The item's get or set request for device i (E_FAIL for an index out of range).
  HRESULT RequestGetIndex(uint32_t i, ERequest item);
  HRESULT RequestSetIndex(uint32_t i, ERequest item, int value);

  // The same, item by item.
  HRESULT GetPMStateIndex(int* value) { return GetIndex(ePMState, value); }
  HRESULT GetALStateIndex(int* value) { return GetIndex(eALState, value); }
  HRESULT GetALModeIndex(int* value) { return GetIndex(eALMode, value); }
  HRESULT GetSSModeIndex(int* value) { return GetIndex(eSSMode, value); }
  HRESULT GetSRModeIndex(int* value) { return GetIndex(eSRMode, value); }
  HRESULT GetCSModeIndex(int* value) { return GetIndex(eCSMode, value); }
  HRESULT RequestGetPMStateIndex(uint32_t i) { return RequestGetIndex(i, ePMState); }
  HRESULT RequestGetALStateIndex(uint32_t i) { return RequestGetIndex(i, eALState); }
  HRESULT RequestGetALModeIndex(uint32_t i) { return RequestGetIndex(i, eALMode); }
  HRESULT RequestGetSSModeIndex(uint32_t i) { return RequestGetIndex(i, eSSMode); }
  HRESULT RequestGetSRModeIndex(uint32_t i) { return RequestGetIndex(i, eSRMode); }
  HRESULT RequestGetCSModeIndex(uint32_t i) { return RequestGetIndex(i, eCSMode); }
  HRESULT RequestSetPMStateIndex(uint32_t i, int value) {
    return RequestSetIndex(i, ePMState, value);
  }
  HRESULT RequestSetALStateIndex(uint32_t i, int value) {
    return RequestSetIndex(i, eALState, value);
  }
  HRESULT RequestSetALModeIndex(uint32_t i, int value) {
    return RequestSetIndex(i, eALMode, value);
  }
  HRESULT RequestSetSSModeIndex(uint32_t i, int value) {
    return RequestSetIndex(i, eSSMode, value);
  }
  HRESULT RequestSetSRModeIndex(uint32_t i, int value) {
    return RequestSetIndex(i, eSRMode, value);
  }
  HRESULT RequestSetCSModeIndex(uint32_t i, int value) {
    return RequestSetIndex(i, eCSMode, value);
  }

  // Called by the observers on the plug-in's threads.
  void BulkEvent(_USBBULK_EVENT event);
  void BulkEvent(_USBBULKDEV_EVENT event, uint32_t i);
  void BulkEvent(_USBBULKPORT_EVENT event, uint32_t i, unsigned long first, unsigned long second);

  // Unregisters and releases the device-list observer, releases the library
  // and the plug-in, then destroys the lock.
  void TerminateUSBBulk();

  // For tests: the library and what device i holds.
  IUsbBulk* Library() const { return pIUsbBulk_; }
  IUsbBulkDev* Device(uint32_t i) const { return i < MAX_DEVICE_NUM ? m_pIUsbBulkDev[i] : nullptr; }
  IUsbBulkPort* Port(uint32_t i) const { return i < MAX_DEVICE_NUM ? m_pIUsbBulkPort[i] : nullptr; }
  CBulkPortObserver* PortObserver(uint32_t i) const {
    return i < MAX_DEVICE_NUM ? m_pObserver[i] : nullptr;
  }
  CBulkDevObserver* DevObserver(uint32_t i) const {
    return i < MAX_DEVICE_NUM ? m_pDevObserver[i] : nullptr;
  }
  const CBulkRequest& Request(uint32_t i) const { return requests_[i]; }

 private:
  IUsbBulk* pIUsbBulk_ = nullptr;
  CFPlugInRef plugIn_ = nullptr;
  IUsbBulkDev* m_pIUsbBulkDev[MAX_DEVICE_NUM] = {};
  IUsbBulkPort* m_pIUsbBulkPort[MAX_DEVICE_NUM] = {};
  CBulkPortObserver* m_pObserver[MAX_DEVICE_NUM] = {};
  CBulkRequest requests_[MAX_DEVICE_NUM];
  CBulkData ring_;
  uint32_t currentLength_ = 0;
  uint8_t* currentData_ = nullptr;
  uint32_t currentDevice_ = MAX_DEVICE_NUM;
  pthread_mutex_t lock_;
  bool lockReady_ = false;
  CBulkObserver* pBulkObserver_ = nullptr;
  CBulkDevObserver* m_pDevObserver[MAX_DEVICE_NUM] = {};
};
