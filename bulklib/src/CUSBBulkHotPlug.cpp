// The library object's hot-plug notifications: first match and termination of
// the USB devices of each listed model, on the run loop of the thread that
// registered the first observer.

#include <IOKit/usb/IOUSBLib.h>
#include <PlatformCF/CFOwned.h>
#include <mach/mach.h>

#include "CUSBBulk.h"

namespace {

// The dictionary retains key and value, so the local owners may release theirs on return.
void setNumber(CFMutableDictionaryRef dictionary, const char* key, SInt32 value) {
  const platform::cf::CFOwned<CFStringRef> name(
      CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingUTF8));
  const platform::cf::CFOwned<CFNumberRef> number(
      CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value));
  CFDictionarySetValue(dictionary, name.get(), number.get());
}

}  // namespace

// Watches all listed models or none: the records are built aside and reach hotPlug_ only when each
// install has succeeded.
HRESULT CUSBBulk::StartObservation() {
  if (modelCount_ == 0) return E_FAIL;
  std::vector<HotPlugRecord> records(modelCount_);
  for (uint32_t position = 0; position < modelCount_; ++position) {
    uint32_t model = 0;
    // An entry that lists nothing has nothing to watch.
    if (!ModelAt(position, model)) continue;
    if (!InstallHotPlug(model, records[position])) {
      // Includes the record that just failed and those still empty; RemoveHotPlug skips whatever
      // was not set.
      for (HotPlugRecord& record : records) RemoveHotPlug(record);
      return E_FAIL;
    }
  }
  hotPlug_ = std::move(records);
  // Set last, so devices already connected, which the installs drain, are not reported as changes.
  observing_ = true;
  return S_OK;
}

bool CUSBBulk::InstallHotPlug(uint32_t model, HotPlugRecord& record) {
  mach_port_t master = 0;
  if (IOMasterPort(MACH_PORT_NULL, &master) != kIOReturnSuccess) return false;
  bool installed = false;
  CFMutableDictionaryRef matching = IOServiceMatching(kIOUSBDeviceClassName);
  if (matching != nullptr) {
    setNumber(matching, kUSBVendorID, static_cast<SInt32>(model >> 16));
    setNumber(matching, kUSBProductID, static_cast<SInt32>(model & 0xFFFF));
    record.port = IONotificationPortCreate(master);
  }
  if (record.port != nullptr) {
    // Events arrive on the calling thread's run loop, which must keep running in its default mode.
    // The reference is held until RemoveHotPlug.
    record.runLoop = static_cast<CFRunLoopRef>(const_cast<void*>(CFRetain(CFRunLoopGetCurrent())));
    CFRunLoopAddSource(record.runLoop, IONotificationPortGetRunLoopSource(record.port),
                       kCFRunLoopDefaultMode);
    // Each notification consumes one reference of the matching dictionary.
    CFRetain(matching);
    if (IOServiceAddMatchingNotification(record.port, kIOFirstMatchNotification, matching,
                                         &DeviceChanged, this, &record.added) == kIOReturnSuccess) {
      // IOKit delivers nothing further until the iterator has been emptied, so this drain arms the
      // notification.
      DeviceChanged(this, record.added);
      CFRetain(matching);
      if (IOServiceAddMatchingNotification(record.port, kIOTerminatedNotification, matching,
                                           &DeviceChanged, this,
                                           &record.removed) == kIOReturnSuccess) {
        DeviceChanged(this, record.removed);
        installed = true;
      }
    }
  }
  // Drops the reference from creation; the two notifications had their own.
  if (matching != nullptr) CFRelease(matching);
  mach_port_deallocate(mach_task_self(), master);
  return installed;
}

void CUSBBulk::RemoveHotPlug(HotPlugRecord& record) {
  if (record.runLoop != nullptr) {
    // The source belongs to the port, so it leaves the run loop before the port is destroyed.
    CFRunLoopRemoveSource(record.runLoop, IONotificationPortGetRunLoopSource(record.port),
                          kCFRunLoopDefaultMode);
    CFRelease(record.runLoop);
  }
  if (record.port != nullptr) IONotificationPortDestroy(record.port);
  if (record.added != 0) IOObjectRelease(record.added);
  if (record.removed != 0) IOObjectRelease(record.removed);
  // Emptying the record makes a second call do nothing.
  record = HotPlugRecord{};
}

void CUSBBulk::DeviceChanged(void* library, io_iterator_t iterator) {
  auto* self = static_cast<CUSBBulk*>(library);
  self->RunCallback([&] {
    // The iterator must be read to its end, or the notification is not armed again. Each service
    // raises its own event, so two devices arriving together notify twice.
    while (io_service_t service = IOIteratorNext(iterator)) {
      self->HotPlugEvent();
      IOObjectRelease(service);
    }
  });
}

void CUSBBulk::HotPlugEvent() {
  // Arming drains the iterators before the observation counts as started.
  if (!observing_) return;
  // Both caches are dropped before the observers hear of the change, so one that reacts at once
  // does not meet the old state.
  listValid_ = false;
  audioMissing_.clear();
  observers_.Notify(USBBULK_EVENT_DEVICE_CHANGED, [](IUsbBulkObserver* observer) {
    observer->Event(USBBULK_EVENT_DEVICE_CHANGED);
  });
}
