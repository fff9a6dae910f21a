/*
 * Sets up what discovery needs (the model list, a Core MIDI client and the USB library plug-in)
 * and serves clients from the device list built with it. GetDevs rebuilds that list and hands out
 * copies of its records, whose positions are the indexes OpenDev takes. The opened device objects
 * are kept here and go with the library. Destruction has two stages, so that a last Release inside
 * a callback does not delete the object the callback still runs on.
 */
#include "CUSBBulk.h"

#include <CoreAudio/CoreAudio.h>
#include <IOKit/IOCFPlugIn.h>
#include <PlatformCF/CFOwned.h>
#include <VelmorDeviceIds.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "CUSBBulkDev.h"
#include "USBBulkCounters.h"

namespace {

// The USB driver's preferences domain, where the installer writes "BulkModels".
const CFStringRef kDriverDomain = CFSTR(VELMOR_DRIVER_PREFERENCES_DOMAIN);
const char kUSBLibPath[] =
    "/System/Library/Extensions"
    "/IOUSBFamily.kext/Contents/PlugIns/IOUSBLib.bundle";
constexpr V_GUID kUSBDeviceUserClientType =
    V_GUID::fromString("9DC7B780-9EC0-11D4-A54F-000A27052861");
constexpr V_GUID kUSBLibFactory = V_GUID::fromString("4547A8AA-9EF3-11D4-A9BD-000A27052861");

}  // namespace

const V_GUID CUSBBulk::guid = V_GUID::fromFields(0x909CF5D1, 0x593F, 0x4919,
                                                 {0xA9, 0xEA, 0x9B, 0x4E, 0x1C, 0x0A, 0x9D, 0x84});

// A failed step does not stop the later ones; it only turns the result into E_FAIL. A missing
// model list is no failure and leaves modelCount_ at 0. The component count is raised in either
// case, to match the decrement in DestroyNow.
HRESULT CUSBBulk::Init_CUSBBulk() {
  HRESULT result = S_OK;
  ReadModelList();

  if (MIDIClientCreate(CFSTR("IUsbBulkLib"), nullptr, nullptr, &midiClient_) == noErr) {
    // The audio server's notifications then come on the audio framework's own
    // thread, which the device objects' listeners run on.
    const AudioObjectPropertyAddress runLoop = {kAudioHardwarePropertyRunLoop,
                                                kAudioObjectPropertyScopeGlobal,
                                                kAudioObjectPropertyElementMain};
    const CFRunLoopRef none = nullptr;
    if (AudioObjectSetPropertyData(kAudioObjectSystemObject, &runLoop, 0, nullptr, sizeof none,
                                   &none) != noErr) {
      result = E_FAIL;
    }
  } else {
    midiClient_ = 0;
    result = E_FAIL;
  }

  const platform::cf::CFOwned<CFStringRef> path(
      CFStringCreateWithCString(kCFAllocatorDefault, kUSBLibPath, kCFStringEncodingUTF8));
  const platform::cf::CFOwned<CFURLRef> url(
      CFURLCreateWithFileSystemPath(kCFAllocatorDefault, path.get(), kCFURLPOSIXPathStyle, true));
  if (url != nullptr) usbLib_ = CFPlugInCreate(kCFAllocatorDefault, url.get());
  if (usbLib_ != nullptr) {
    usbLibInstance_ = CreateIUnknown(kUSBDeviceUserClientType, kUSBLibFactory);
  }
  if (usbLibInstance_ == nullptr) result = E_FAIL;

  InterlockedIncrement(&g_cComponents);
  return result;
}

void CUSBBulk::ReadModelList() {
  // The Copy call hands over a reference: it is released at once for a value that is no array, and
  // otherwise kept in models_ until DestroyNow.
  CFPropertyListRef models = CFPreferencesCopyAppValue(CFSTR("BulkModels"), kDriverDomain);
  if (models == nullptr) return;
  if (CFGetTypeID(models) != CFArrayGetTypeID()) {
    CFRelease(models);
    return;
  }
  models_ = static_cast<CFArrayRef>(models);
  modelCount_ = static_cast<uint32_t>(CFArrayGetCount(models_));
}

bool CUSBBulk::ModelAt(uint32_t position, uint32_t& model) const {
  // Unique ids keep position + 1 in the 8 bits above the location's low byte.
  if (position >= modelCount_ || position >= 255) return false;
  CFTypeRef entry = CFArrayGetValueAtIndex(models_, position);
  SInt64 value = 0;
  if (entry == nullptr || CFGetTypeID(entry) != CFNumberGetTypeID()) return false;
  // Vendor and product fill 32 bits, written signed or not; a number that is
  // no exact 32-bit value names no model, though cut it could.
  if (!CFNumberGetValue(static_cast<CFNumberRef>(entry), kCFNumberSInt64Type, &value) ||
      value < INT32_MIN || value > UINT32_MAX) {
    return false;
  }
  // The cast makes both spellings equal: -2147483647 and 2147483649 each become 0x80000001, vendor
  // 0x8000 and product 0x0001.
  model = static_cast<uint32_t>(value);
  return true;
}

void CUSBBulk::Destroy() {
  // A callback of this library is running on this thread, so only the thread's id is noted.
  // RunCallback compares it once the callback has returned and then calls DestroyNow.
  if (t_calling == this) {
    destroyedInCallbackOn_ = std::this_thread::get_id();
    return;
  }
  DestroyNow();
}

void CUSBBulk::DestroyNow() {
  // The interface is released before the plug-in that supplies its code, and through its C table.
  if (usbLibInstance_ != nullptr) {
    auto** table = static_cast<IUnknownVTbl**>(usbLibInstance_);
    (*table)->Release(table);
  }
  if (usbLib_ != nullptr) CFRelease(usbLib_);
  // The library's count is 0 now, so each device object destroys itself.
  for (CUSBBulkDev* device : openedDevices_) device->Release();
  openedDevices_.clear();
  ClearDeviceList();
  observers_.Clear();
  for (HotPlugRecord& record : hotPlug_) RemoveHotPlug(record);
  hotPlug_.clear();
  if (models_ != nullptr) CFRelease(models_);
  if (midiClient_ != 0) MIDIClientDispose(midiClient_);
  delete this;
  // The counter is no member, so it can still be used after the delete; it falls only when the
  // object is gone.
  InterlockedDecrement(&g_cComponents);
}

HRESULT CUSBBulk::GetDevs(tagUBDEVDATA* data) {
  if (data == nullptr) return E_POINTER;
  const HRESULT updated = UpdateDeviceList();
  // Returns before data is touched, so after a failed update the client's fields hold what they
  // held before.
  if (FAILED(updated)) return updated;
  const size_t count = devices_.size();
  data->count = 0;
  data->devices = nullptr;
  if (count == 0) return E_FAIL;
  auto* devices = static_cast<tagUBDEVINFO*>(std::malloc(count * sizeof(tagUBDEVINFO)));
  if (devices == nullptr) return E_OUTOFMEMORY;
  // The records are copied whole, so the client's block stays valid when a later call rebuilds the
  // list. Three devices take 3 * 1564 = 4692 bytes.
  for (size_t i = 0; i < count; ++i) devices[i] = devices_[i]->info;
  data->count = static_cast<uint32_t>(count);
  data->devices = devices;
  return S_OK;
}

HRESULT CUSBBulk::OpenDev(uint32_t index, IUsbBulkDev** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // A valid list is used as it stands, which keeps index in step with the records GetDevs gave
  // out.
  if (!listValid_) {
    const HRESULT updated = UpdateDeviceList();
    if (FAILED(updated)) return updated;
  }
  if (index >= devices_.size()) return E_FAIL;
  auto* device = new (std::nothrow) CUSBBulkDev(this);
  if (device == nullptr) return E_OUTOFMEMORY;
  device->Init_CUSBBulkDev();
  const HRESULT copied = device->SetUSBBulkDeviceInfo(devices_[index]);
  if (FAILED(copied)) {
    // No reference has been added yet, so the object is destroyed directly instead of through
    // Release.
    device->Destroy();
    return copied;
  }
  // Counts on the library object, which keeps the device until it goes.
  device->AddRef();
  openedDevices_.push_back(device);
  *out = device;
  return S_OK;
}

HRESULT CUSBBulk::RegisterObserver(uint32_t mask, IUsbBulkObserver* observer) {
  // The first call starts the hot-plug observation before its arguments are checked; if that
  // fails, the observer is not registered.
  if (!observing_) {
    const HRESULT started = StartObservation();
    if (FAILED(started)) return started;
  }
  if (mask > 1 || observer == nullptr) return E_INVALIDARG;
  observers_.Register(mask, observer);
  return S_OK;
}
