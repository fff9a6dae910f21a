/*
 * Loads the USB bulk plug-in, finds a listed mixer and opens a port on it. The constructor obtains
 * the IUsbBulk interface that the device calls need; without it they return early. openDevPort()
 * connects the port to the observer for input and to a new OutThread for output, then asks for the
 * versions. releaseDevPort() takes this apart in reverse, and so does the destructor: the output
 * thread must end before the port it uses is released.
 */
#include "CommandManager.h"

#include <MakerConfig.h>
#include <USBBulk/IUsbBulk.h>
#include <USBBulk/IUsbBulkDev.h>
#include <USBBulk/IUsbBulkPort.h>

#include <cstdlib>

#include "BulkDump.h"
#include "OutThread.h"
#include "ParameterChange.h"
#include "UsbBulkPortObserverForUpdater.h"

namespace {

constexpr int kPlugInNotFound = -18;
constexpr uint32_t kPortEvents = USBBULKPORT_EVENT_DATA_RECEIVED | USBBULKPORT_EVENT_RECEIVE_ERROR;
constexpr int kVersionRequestsAtOpening = 3;

}  // namespace

CommandManager::CommandManager(QObject* parent, const UpdaterTiming& timing)
    : QObject(parent),
      timing_(timing),
      portObserver_(UsbBulkPortObserverForUpdater::create()),
      parameterChange_(std::make_unique<ParameterChange>(this)),
      bulkDump_(std::make_unique<BulkDump>(this)) {
  CFBundleRef bundle = nullptr;
  // Returning early leaves usbBulk_ null, which isDriverInstalled() reports as no driver. The
  // observer is then not set and the timers are not connected.
  if (GetPlugInRef(&bundle) != 0 || bundle == nullptr) return;
  bulkBundle_ = bundle;
  CFRetain(bulkBundle_);
  IUnknown* object = CreateIUnknown(IID_IUsbBulk, CLSID_UsbBulk);
  if (object == nullptr) return;
  object->QueryInterface(IID_IUsbBulk.cfBytes(), reinterpret_cast<LPVOID*>(&usbBulk_));
  // QueryInterface adds its own reference for usbBulk_, so the first one can go at once.
  object->Release();
  portObserver_->set(this, timing_.receivePeriodMs);
  timeoutTimer1_.setSingleShot(true);
  timeoutTimer2_.setSingleShot(true);
  connect(&timeoutTimer1_, &QTimer::timeout, this, &CommandManager::slotTimeOut1);
  connect(&timeoutTimer2_, &QTimer::timeout, this, &CommandManager::slotTimeOut2);
}

CommandManager::~CommandManager() {
  outThread_.reset();
  // Right after the output thread: no reply may reach an engine half gone.
  portObserver_->clear();
  if (bulkPort_ != nullptr) {
    bulkPort_->RegisterObserver(0, portObserver_);
    bulkPort_->Release();
  }
  if (bulkDev_ != nullptr) bulkDev_->Release();
  if (usbBulk_ != nullptr) usbBulk_->Release();
  if (bulkBundle_ != nullptr) CFRelease(bulkBundle_);
  parameterChange_.reset();
  bulkDump_.reset();
  portObserver_->Release();
  // The list holds raw pointers that the engine owns. They go last, once the observer is cleared
  // and the port released.
  qDeleteAll(deviceVersions_);
}

// Tries the locations in order and returns the first plug-in that loads. The caller receives a
// reference it must release.
int CommandManager::GetPlugInRef(CFBundleRef* bundle) {
  if (bundle == nullptr) return kPlugInNotFound;
  *bundle = nullptr;
  const CFStringRef locations[] = {
      CFSTR("/Library/Extensions/VelmorQuenhardtUSBAudio.kext/Contents/PlugIns/"
            "VelmorQuenhardtUSBBulk.bundle"),
      CFSTR("/System/Library/Extensions/VelmorQuenhardtUSBAudio.kext/Contents/PlugIns/"
            "VelmorQuenhardtUSBBulk.bundle")};
  for (CFStringRef location : locations) {
    CFURLRef url =
        CFURLCreateWithFileSystemPath(kCFAllocatorDefault, location, kCFURLPOSIXPathStyle, true);
    if (url == nullptr) continue;
    CFPlugInRef plugIn = CFPlugInCreate(kCFAllocatorDefault, url);
    CFRelease(url);
    if (plugIn != nullptr) {
      *bundle = plugIn;
      return 0;
    }
  }
  return kPlugInNotFound;
}

bool CommandManager::isListedMixer(const tagUBDEVINFO& device) {
  return device.vendorID == model_config::kUsbVendorId &&
         (device.productID == velmor_ids::kQK20ProductId ||
          device.productID == velmor_ids::kQK10ProductId);
}

// On success the caller must free list.devices with std::free. On failure the list is already
// freed and emptied, so the caller just returns.
bool CommandManager::readDevices(tagUBDEVDATA& list) {
  list = {};
  if (SUCCEEDED(usbBulk_->GetDevs(&list))) return true;
  std::free(list.devices);
  list = {};
  return false;
}

// Only notes the product id of the first listed mixer and opens nothing. With no mixer connected,
// productId_ keeps its earlier value.
void CommandManager::connectedDevice() {
  if (usbBulk_ == nullptr) return;
  tagUBDEVDATA list{};
  if (!readDevices(list)) return;
  for (uint32_t i = 0; i < list.count; ++i) {
    if (isListedMixer(list.devices[i])) {
      productId_ = list.devices[i].productID;
      break;
    }
  }
  std::free(list.devices);
}

// Returns true with bulkDev_, bulkPort_ and outThread_ all set. Whatever was open before is
// released first, so a failed call leaves no port open.
bool CommandManager::openDevPort() {
  releaseDevPort();
  if (usbBulk_ == nullptr) return false;
  tagUBDEVDATA list{};
  if (!readDevices(list)) return false;
  for (uint32_t i = 0; i < list.count && bulkPort_ == nullptr; ++i) {
    if (!isListedMixer(list.devices[i])) continue;
    IUsbBulkDev* device = nullptr;
    // A mixer that cannot be opened ends the search, whereas one that opens but yields no port is
    // released below and the next device is tried.
    if (FAILED(usbBulk_->OpenDev(i, &device)) || device == nullptr) break;
    uint32_t ports = 0;
    if (SUCCEEDED(device->GetPorts(&ports))) {
      for (uint32_t k = 0; k < ports; ++k) {
        IUsbBulkPort* port = nullptr;
        if (SUCCEEDED(device->OpenPort(k, &port)) && port != nullptr) {
          bulkPort_ = port;
          break;
        }
      }
    }
    if (bulkPort_ == nullptr) {
      device->Release();
      continue;
    }
    bulkDev_ = device;
    // The observer is registered before the version requests go out, so that their replies find a
    // receiver.
    bulkPort_->RegisterObserver(kPortEvents, portObserver_);
    outThread_ = std::make_unique<OutThread>(bulkPort_, timing_);
    sendVersionRequests();
  }
  std::free(list.devices);
  return bulkPort_ != nullptr;
}

// Straight on the port, without looking at the results.
void CommandManager::sendVersionRequests() {
  uint8_t request[] = {0xF0, model_config::kMakerMidiId, 0x30, 0x3E, 0x14, 0x00, 0x70, 0x02, 0xF7};
  for (int i = 0; i < kVersionRequestsAtOpening; ++i) {
    bulkPort_->Output(OUTPUT_ASYNC, sizeof request, request, 0);
  }
}

// May be called with nothing open: the pointers are checked, and set to null after release so that
// a second call does not release them twice.
void CommandManager::releaseDevPort() {
  outThread_.reset();
  if (bulkPort_ != nullptr) {
    bulkPort_->RegisterObserver(0, portObserver_);
    bulkPort_->Release();
    bulkPort_ = nullptr;
  }
  if (bulkDev_ != nullptr) {
    bulkDev_->Release();
    bulkDev_ = nullptr;
  }
}

bool CommandManager::searchPort() {
  releaseDevPort();
  return openDevPort();
}
