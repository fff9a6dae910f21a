#pragma once
// The library object: finds the connected devices of the listed models,
// makes device objects for them and tells observers about hot-plug. Its
// clients call it from one thread, whose run loop carries the hot-plug
// notifications.

#include <CoreFoundation/CoreFoundation.h>
#include <CoreMIDI/CoreMIDI.h>
#include <IOKit/IOKitLib.h>
#include <TComObject.h>
#include <USBBulk/IUsbBulk.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DeviceInfo.h"
#include "ObserverList.h"

class CUSBBulkDev;

class CUSBBulk final : public TComObject<CUSBBulk, IUsbBulk> {
 public:
  // The factory identifier in the field form; exported, read by nothing.
  __attribute__((visibility("default"))) static const V_GUID guid;

  CUSBBulk() = default;
  // Its failures show later (no ports without the Core MIDI client).
  HRESULT Init_CUSBBulk();
  // Destroy_CUSBBulk, when the last reference goes.
  void Destroy();

  HRESULT GetDevs(tagUBDEVDATA* data) override;
  HRESULT OpenDev(uint32_t index, IUsbBulkDev** device) override;
  HRESULT RegisterObserver(uint32_t mask, IUsbBulkObserver* observer) override;

  MIDIClientRef GetMIDIClient() const { return midiClient_; }

  // Runs a callback of the library or of one of its device objects. A last
  // Release from inside it destroys the library once the outermost one on
  // this thread returns, never under the running callback.
  template <class Callback>
  void RunCallback(Callback callback) {
    const CUSBBulk* const outer = t_calling;
    t_calling = this;
    callback();
    t_calling = outer;
    if (outer != this && destroyedInCallbackOn_.load() == std::this_thread::get_id()) {
      DestroyNow();
    }
  }

 private:
  // The notifications of one model-list entry.
  struct HotPlugRecord {
    IONotificationPortRef port = nullptr;
    CFRunLoopRef runLoop = nullptr;  // the one its source was added to
    io_iterator_t added = 0;
    io_iterator_t removed = 0;
  };

  // The library whose callback runs on this thread, the innermost. In the
  // static TLS block (see ObserverList.h).
  [[gnu::tls_model("initial-exec")]] static inline thread_local const CUSBBulk* t_calling = nullptr;

  void DestroyNow();
  void ReadModelList();
  // The (vendor << 16) | product at a position; false for an entry that is
  // not a number or a position the Core MIDI unique id cannot hold.
  bool ModelAt(uint32_t position, uint32_t& model) const;

  // UpdateDeviceList: rebuilds the list from IOKit and Core MIDI.
  HRESULT UpdateDeviceList();
  // The record of the listed device at a USB location, if its Core MIDI device
  // appears; E_OUTOFMEMORY stops the discovery.
  HRESULT ListDevice(uint16_t vendorID, uint16_t productID, uint32_t locationID);
  HRESULT GetUSBBulkDeviceInfo(MIDIDeviceRef midiDevice, _DEVICE_INFO*& record);
  void FindAudioDevice(_DEVICE_INFO& record, CFStringRef deviceUID);
  void ClearDeviceList();

  HRESULT StartObservation();
  bool InstallHotPlug(uint32_t model, HotPlugRecord& record);
  static void RemoveHotPlug(HotPlugRecord& record);
  static void DeviceChanged(void* library, io_iterator_t iterator);
  void HotPlugEvent();

  std::vector<CUSBBulkDev*> openedDevices_;
  std::vector<_DEVICE_INFO*> devices_;
  bool listValid_ = false;
  // The identifiers whose audio device did not appear within the tries of a
  // listing: later listings ask for each once, so that a device without audio
  // does not hold up every listing (the controller lists on its main thread).
  // A hot-plug event forgets them: an arriving device gets the whole wait.
  std::set<std::string> audioMissing_;
  bool observing_ = false;
  // The thread whose callback took the last reference; it destroys the
  // library when that callback returns.
  std::atomic<std::thread::id> destroyedInCallbackOn_{};
  bulklib::ObserverList<IUsbBulkObserver> observers_;
  CFArrayRef models_ = nullptr;
  uint32_t modelCount_ = 0;
  std::vector<HotPlugRecord> hotPlug_;
  MIDIClientRef midiClient_ = 0;
  CFPlugInRef usbLib_ = nullptr;
  // An IOCFPlugInInterface**: its C table begins with a reserved slot, so it
  // is released through that table, never as a C++ IUnknown.
  void* usbLibInstance_ = nullptr;
};
