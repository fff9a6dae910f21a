/*
 * Holds the plug-in and, for each device index, a slot of device, port, observers and request
 * builder that is filled step by step and emptied in one place. A received message enters the ring
 * under the lock on a plug-in thread, and a posted event tells the main thread. There OnBulkEvent
 * makes it the current reply, GetIndex decodes it and OffBulkEvent frees it. The devices must be
 * closed before the library they came from is released.
 */
#include "CUSBBulk.h"

#include <CoreFoundation/CoreFoundation.h>

#include <cstdlib>
#include <new>

#include "ApplicationEvents.h"
#include "CBulkDevObserver.h"
#include "CBulkObserver.h"
#include "CBulkPortObserver.h"
#include "CCriticalSectionLocker.h"
#include "ProductIdTables.h"
#include "RequestFormats.h"

namespace {

constexpr int kNoBundle = -18;

// Nulling the slot lets the clean-up paths run repeatedly over the same members.
template <class T>
void ReleaseSlot(T*& slot) {
  if (slot != nullptr) slot->Release();
  slot = nullptr;
}

}  // namespace

const char* const CUSBBulk::kBundlePaths[2] = {
    "/Library/Application Support/Velmor/USBDriver/Components/VelmorQuenhardtUSBBulk.bundle",
    "/Library/Extensions/VelmorQuenhardtUSBAudio.kext/Contents/PlugIns/"
    "VelmorQuenhardtUSBBulk.bundle",
};

CUSBBulk::CUSBBulk() = default;

// Devices and ports come from the library, so they are closed before TerminateUSBBulk releases it.
CUSBBulk::~CUSBBulk() {
  for (uint32_t i = 0; i < MAX_DEVICE_NUM; ++i) ClearBulkDev(i);
  TerminateUSBBulk();
  OffBulkEvent();
}

// Each step is skipped when its result is already held, so a call after a failure carries on from
// the step that failed. The lock is made before any observer is registered, because the port
// events take it.
int CUSBBulk::Init() {
  for (uint32_t i = 0; i < MAX_DEVICE_NUM; ++i) ClearBulkDev(i);
  if (!lockReady_) {
    pthread_mutex_init(&lock_, nullptr);
    lockReady_ = true;
  }
  if (plugIn_ == nullptr && GetPlugInRef(&plugIn_) != 0) return -1;
  if (pIUsbBulk_ == nullptr) {
    IUnknown* instance = CreateIUnknown(IID_IUsbBulk, CLSID_UsbBulk);
    if (instance != nullptr) {
      LPVOID library = nullptr;
      if (instance->QueryInterface(IID_IUsbBulk.cfBytes(), &library) == S_OK) {
        pIUsbBulk_ = static_cast<IUsbBulk*>(library);
      }
      // QueryInterface gave pIUsbBulk_ a reference of its own, so the first instance is released
      // whether or not the query succeeded.
      instance->Release();
    }
  }
  if (pIUsbBulk_ == nullptr) return -1;
  if (pBulkObserver_ == nullptr) {
    pBulkObserver_ = new (std::nothrow) CBulkObserver;
    if (pBulkObserver_ == nullptr) return -1;
    // The owner is set before registering, so an event that comes at once already finds the
    // client.
    pBulkObserver_->SetOwnerInfo(this);
    if (pIUsbBulk_->RegisterObserver(1, pBulkObserver_) != S_OK) {
      pBulkObserver_->SetOwnerInfo(nullptr);
      ReleaseSlot(pBulkObserver_);
      return -1;
    }
  }
  return 0;
}

// The first path from which a plug-in can be created wins, and the out value is written only then.
int CUSBBulk::GetPlugInRef(CFPlugInRef* plugIn) {
  if (plugIn == nullptr) return kNoBundle;
  for (const char* path : kBundlePaths) {
    CFStringRef text = CFStringCreateWithCString(kCFAllocatorDefault, path, kCFStringEncodingUTF8);
    CFURLRef url =
        CFURLCreateWithFileSystemPath(kCFAllocatorDefault, text, kCFURLPOSIXPathStyle, true);
    CFRelease(text);
    CFPlugInRef found = url != nullptr ? CFPlugInCreate(kCFAllocatorDefault, url) : nullptr;
    if (url != nullptr) CFRelease(url);
    if (found != nullptr) {
      // The extra reference keeps the plug-in loaded while the process runs.
      CFRetain(found);
      *plugIn = found;
      return 0;
    }
  }
  return kNoBundle;
}

// The list is fetched into a local record so that a failure leaves the caller's untouched. On
// success the caller owns the device array and must free it; an array already in the record is
// overwritten, not freed, so it has to be freed beforehand.
HRESULT CUSBBulk::GetSystemInfo(tagUBDEVDATA* record) {
  if (pIUsbBulk_ == nullptr || record == nullptr) return E_FAIL;
  tagUBDEVDATA data{0, nullptr};
  const HRESULT result = pIUsbBulk_->GetDevs(&data);
  if (FAILED(result)) {
    std::free(data.devices);
    return result;
  }
  *record = data;
  return S_OK;
}

int CUSBBulk::InitBulk(uint32_t i) {
  // A slot that still holds anything is refused, since opening over it would lose the references.
  // ClearBulkDev has to come first when reopening.
  if (pIUsbBulk_ == nullptr || i >= MAX_DEVICE_NUM || m_pIUsbBulkDev[i] != nullptr ||
      m_pIUsbBulkPort[i] != nullptr || m_pObserver[i] != nullptr || m_pDevObserver[i] != nullptr)
    return -1;
  if (pIUsbBulk_->OpenDev(i, &m_pIUsbBulkDev[i]) != S_OK) {
    ClearBulkDev(i);
    return -1;
  }
  IUsbBulkDev* device = m_pIUsbBulkDev[i];
  if (device == nullptr) return 0;

  tagUBDEVINFO info{};
  // When the info cannot be read, the product id is 0 and the port is opened all the same.
  const uint16_t productId = device->GetDevInfo(&info) == S_OK ? info.productID : 0;
  uint32_t ports = 0;
  if (device->GetPorts(&ports) != S_OK || ports == 0 ||
      device->OpenPort(0, &m_pIUsbBulkPort[i]) != S_OK || m_pIUsbBulkPort[i] == nullptr) {
    ClearBulkDev(i);
    return -1;
  }
  m_pObserver[i] = new (std::nothrow) CBulkPortObserver;
  if (m_pObserver[i] == nullptr) {
    ClearBulkDev(i);
    return -1;
  }
  m_pObserver[i]->SetOwnerInfo(m_pIUsbBulkPort[i], this, i);
  if (m_pIUsbBulkPort[i]->RegisterObserver(7, m_pObserver[i]) != S_OK) {
    ClearBulkDev(i);
    return -1;
  }
  // The builder gets the port only after the port observer is registered, so no request can go out
  // before its reply can be received.
  requests_[i].SetIUsbBulkPort(m_pIUsbBulkPort[i], productId);
  // Only these models get a device observer; its parameter events lead to kVusbParametersChanged.
  if (IsModelIn(DJ7AudioViewModelID, productId)) {
    m_pDevObserver[i] = new (std::nothrow) CBulkDevObserver;
    if (m_pDevObserver[i] == nullptr) {
      ClearBulkDev(i);
      return -1;
    }
    m_pDevObserver[i]->SetOwnerInfo(device, this, i);
    if (device->RegisterObserver(1, m_pDevObserver[i]) != S_OK) {
      ClearBulkDev(i);
      return -1;
    }
  }
  return 0;
}

// Works on a slot filled to any stage, which is why InitBulk calls it after every failing step.
// Parts go in reverse dependence: the port before its device, and each observer before the object
// it watches.
void CUSBBulk::ClearBulkDev(uint32_t i) {
  if (i >= MAX_DEVICE_NUM) return;
  // Unregistered first, so neither the plug-in nor an event in progress
  // reaches this client through an observer it lets go.
  if (m_pObserver[i] != nullptr) {
    if (m_pIUsbBulkPort[i] != nullptr) m_pIUsbBulkPort[i]->RegisterObserver(0, m_pObserver[i]);
    m_pObserver[i]->SetOwnerInfo(nullptr, nullptr, 0);
    ReleaseSlot(m_pObserver[i]);
  }
  // The builder has its own reference to the port; without this the port would outlive the slot's
  // release.
  requests_[i].SetIUsbBulkPort(nullptr, CBulkRequest::kNoProduct);
  ReleaseSlot(m_pIUsbBulkPort[i]);
  if (m_pDevObserver[i] != nullptr) {
    if (m_pIUsbBulkDev[i] != nullptr) m_pIUsbBulkDev[i]->RegisterObserver(0, m_pDevObserver[i]);
    m_pDevObserver[i]->SetOwnerInfo(nullptr, nullptr, 0);
    ReleaseSlot(m_pDevObserver[i]);
  }
  ReleaseSlot(m_pIUsbBulkDev[i]);
}

// The previous reply is freed first, so at most one is held. The lock covers only the ring, which
// plug-in threads fill; the current reply belongs to the main thread. With an empty ring the
// device stays MAX_DEVICE_NUM, which makes GetIndex answer E_FAIL.
void CUSBBulk::OnBulkEvent(uint32_t* deviceIndex) {
  OffBulkEvent();
  currentDevice_ = MAX_DEVICE_NUM;
  if (lockReady_) {
    CCriticalSectionLocker locker(&lock_);
    tagUBPDATA reply{0, nullptr};
    uint32_t device = MAX_DEVICE_NUM;
    if (ring_.GetData(reply, device) == 0) {
      currentLength_ = reply.length;
      currentData_ = reply.data;
      currentDevice_ = device;
    }
  }
  if (deviceIndex != nullptr) *deviceIndex = currentDevice_;
}

void CUSBBulk::OffBulkEvent() {
  std::free(currentData_);
  currentData_ = nullptr;
  currentLength_ = 0;
}

HRESULT CUSBBulk::GetIndex(ERequest item, int* value) {
  if (currentDevice_ >= MAX_DEVICE_NUM) return E_FAIL;
  return CBulkRequest::GetIndex(item, currentData_, currentLength_, value);
}

HRESULT CUSBBulk::RequestGetIndex(uint32_t i, ERequest item) {
  return i < MAX_DEVICE_NUM ? requests_[i].RequestGet(item) : E_FAIL;
}

HRESULT CUSBBulk::RequestSetIndex(uint32_t i, ERequest item, int value) {
  return i < MAX_DEVICE_NUM ? requests_[i].RequestSet(item, value) : E_FAIL;
}

// Runs on a plug-in thread, so it only posts; refreshing the list and reopening devices is left to
// the main thread.
void CUSBBulk::BulkEvent(_USBBULK_EVENT event) {
  if (event == USBBULK_EVENT_DEVICE_CHANGED)
    PostApplicationEvent(kEventVusb, kVusbDeviceListChanged);
}

void CUSBBulk::BulkEvent(_USBBULKDEV_EVENT event, uint32_t) {
  if (event == USBBULKDEV_EVENT_PARAMETER_CHANGED)
    PostApplicationEvent(kEventVusb, kVusbParametersChanged);
}

void CUSBBulk::BulkEvent(_USBBULKPORT_EVENT event, uint32_t i, unsigned long first, unsigned long) {
  // For received data, first carries the address of a tagUBPDATA. Messages of any length but
  // kRequestLength are dropped without an event.
  if (event != USBBULKPORT_EVENT_DATA_RECEIVED || first == 0 || !lockReady_) return;
  const auto* data = reinterpret_cast<const tagUBPDATA*>(first);
  if (data->length != kRequestLength) return;
  {
    CCriticalSectionLocker locker(&lock_);
    ring_.SetData(data->data, kRequestLength, i);
  }
  // Posted after the reply is in the ring, so the handler finds it, and outside the lock, so the
  // main thread need not wait for it.
  PostApplicationEvent(kEventBulk, kBulkDataReceived);
}

// The observer is unregistered while the library is still there to take the call. The lock goes
// last, as events may need it until then.
void CUSBBulk::TerminateUSBBulk() {
  if (pBulkObserver_ != nullptr) {
    if (pIUsbBulk_ != nullptr) pIUsbBulk_->RegisterObserver(0, pBulkObserver_);
    pBulkObserver_->SetOwnerInfo(nullptr);
    ReleaseSlot(pBulkObserver_);
  }
  ReleaseSlot(pIUsbBulk_);
  if (plugIn_ != nullptr) {
    // GetPlugInRef took two references and this drops one, so the plug-in stays loaded.
    CFRelease(plugIn_);
    plugIn_ = nullptr;
  }
  if (lockReady_) {
    pthread_mutex_destroy(&lock_);
    lockReady_ = false;
  }
}
