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
  HRESULT InitializeWhenNeeded() { return m_initialised ? S_OK : Initialize(); }
  bool AddListeners();
  void RemoveListeners();
  MIDIClientRef GetMIDIClient() const;
  static OSStatus ParameterChanged(AudioObjectID object, UInt32 count,
                                   const AudioObjectPropertyAddress* addresses, void* device);

  CUSBBulk* const m_library;
  bulklib::ObserverList<IUsbBulkDevObserver> m_observers;
  MIDIDeviceRef m_midiDevice = 0;
  AudioObjectID m_audioDevice = 0;
  int32_t m_uniqueID = 0;
  tagUBDEVINFO m_info{};
  uint32_t m_portCount = 0;
  std::atomic<bool> m_initialised{false};
  bool m_infoSet = false;
  bool m_listening = false;
};
