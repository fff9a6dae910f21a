#pragma once
// One opened device: its ports and its Core Audio state. Aggregated by the
// library object, which its references count on and which destroys it.

#include <TComObject.h>
#include <USBBulk/IUsbBulkDev.h>

#include <atomic>

#include "DeviceInfo.h"
#include "ObserverList.h"

class CUSBBulk;

class CUSBBulkDev final : public TComObject<CUSBBulkDev, IUsbBulkDev> {
 public:
  explicit CUSBBulkDev(CUSBBulk* library);
  HRESULT Init_CUSBBulkDev() { return S_OK; }
  // Copies the list entry; the object keeps working on the copy.
  HRESULT SetUSBBulkDeviceInfo(const _DEVICE_INFO* entry);
  // Destroy_CUSBBulkDev: listeners removed, observers released.
  void Destroy();

  HRESULT GetPorts(uint32_t* count) override;
  HRESULT OpenPort(uint32_t index, IUsbBulkPort** port) override;
  HRESULT Reset(uint32_t unused) override;
  HRESULT GetDevInfo(tagUBDEVINFO* info) override;
  HRESULT RegisterObserver(uint32_t mask, IUsbBulkDevObserver* observer) override;

 private:
  // "BulkPorts" read, listeners installed.
  HRESULT Initialize();
  HRESULT InitializeWhenNeeded() { return initialised_ ? S_OK : Initialize(); }
  bool AddListeners();
  void RemoveListeners();
  MIDIClientRef GetMIDIClient() const;
  static OSStatus ParameterChanged(AudioObjectID object, UInt32 count,
                                   const AudioObjectPropertyAddress* addresses, void* device);

  CUSBBulk* const library_;
  bulklib::ObserverList<IUsbBulkDevObserver> observers_;
  MIDIDeviceRef midiDevice_ = 0;
  AudioObjectID audioDevice_ = 0;
  int32_t uniqueID_ = 0;
  tagUBDEVINFO info_{};
  uint32_t portCount_ = 0;
  std::atomic<bool> initialised_{false};
  bool infoSet_ = false;
  bool listening_ = false;
};
