/*
 * Presents a USB device backend as an IOKit service. Initialization copies the descriptors and
 * matching properties out of the backend, and later calls pass control requests and pipe transfers
 * on to it while the device is connected. mutex_ guards connected_ and backend_: the queueing
 * calls hold it throughout, while the others take a shared pointer through backend() and work
 * without the lock. setConfiguration publishes one service per interface, and reset takes those
 * services down again. disconnect first cuts off the backend and then fails the transfers still
 * queued in it.
 */
#include <IOKit/IOLib.h>
#include <IOKit/usb/IOUSBHostDevice.h>
#include <IOKit/usb/IOUSBHostInterface.h>
#include <PlatformClock/PlatformClock.h>

#include <cstring>

#include "HostControllerState.h"
#include "UsbPlugInTypes.h"

OSDefineMetaClassAndStructors(IOUSBHostDevice, IOService)

using platform::usb::DeviceBackend;

// connected_ and backend_ are set last, after the descriptors and properties are in place. A null
// backend is refused before the base class is initialized.
bool IOUSBHostDevice::initWithBackend(std::shared_ptr<DeviceBackend> backend) {
  if (!backend || !IOService::init()) return false;
  std::vector<uint8_t> bytes = backend->deviceDescriptor();
  // The smaller of the two sizes limits the copy, so a short descriptor fills just the leading
  // fields and a long one cannot overrun the struct.
  std::memcpy(&deviceDescriptor_, bytes.data(), std::min(bytes.size(), sizeof(deviceDescriptor_)));
  for (size_t i = 0; i < backend->configurationCount(); ++i) {
    configurations_.push_back(backend->configurationDescriptor(i));
  }
  speed_ = backend->speed();
  setName("IOUSBHostDevice");
  setProperty("idVendor", deviceDescriptor_.idVendor, 16);
  setProperty("idProduct", deviceDescriptor_.idProduct, 16);
  setProperty("bcdDevice", deviceDescriptor_.bcdDevice, 16);
  setProperty("bDeviceClass", deviceDescriptor_.bDeviceClass, 8);
  setProperty("bDeviceSubClass", deviceDescriptor_.bDeviceSubClass, 8);
  setProperty("bDeviceProtocol", deviceDescriptor_.bDeviceProtocol, 8);
  setProperty("locationID", backend->locationID(), 32);
  setProperty("Device Speed", speed_, 8);
  OSDictionary* plugInTypes = platform::usb::devicePlugInTypes();
  setProperty("IOCFPlugInTypes", plugInTypes);
  plugInTypes->release();
  backend_ = std::move(backend);
  connected_ = true;
  return true;
}

// The returned shared pointer keeps the backend alive for the caller's whole call, even if
// disconnect() drops the device's own reference meanwhile. After a disconnect the result is null,
// so callers must check it.
std::shared_ptr<DeviceBackend> IOUSBHostDevice::backend() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connected_ ? backend_ : nullptr;
}

// The lock is held across the check and the queueing. A transfer therefore either reaches the
// backend before disconnect() collects what is queued, or is refused here. On an error the
// transfer still belongs to the caller.
IOReturn IOUSBHostDevice::queueTransfer(UInt8 endpointAddress, platform::usb::Transfer* transfer) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!connected_ || !backend_) return kIOReturnNoDevice;
  backend_->queueTransfer(endpointAddress, transfer);
  return kIOReturnSuccess;
}

// Unlike queueTransfer, the backend itself can refuse a frame list, and its status goes back to
// the caller, who then still owns the transfer.
IOReturn IOUSBHostDevice::queueIsochronous(UInt8 endpointAddress,
                                           platform::usb::IsochronousTransfer* transfer) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!connected_ || !backend_) return kIOReturnNoDevice;
  return backend_->queueIsochronous(endpointAddress, transfer);
}

// The pointer leads into configurations_, so it is valid no longer than this device. The index is
// the position in that list, not bConfigurationValue.
const IOUSBConfigurationDescriptor* IOUSBHostDevice::getConfigurationDescriptor(UInt8 index) const {
  if (index >= configurations_.size()) return nullptr;
  const std::vector<UInt8>& bytes = configurations_[index];
  // The size is checked before any field is read through the cast. After that wTotalLength must
  // fit the stored bytes: with 32 bytes stored, a total of 25 passes and one of 40 gives null.
  if (bytes.size() < sizeof(IOUSBConfigurationDescriptor)) return nullptr;
  auto* descriptor = reinterpret_cast<const IOUSBConfigurationDescriptor*>(bytes.data());
  // The host stack hands out only whole configurations, as it read them.
  if (descriptor->bDescriptorType != kIOUSBDescriptorTypeConfiguration ||
      descriptor->bLength < sizeof(IOUSBConfigurationDescriptor) ||
      descriptor->wTotalLength < sizeof(IOUSBConfigurationDescriptor) ||
      descriptor->wTotalLength > bytes.size()) {
    return nullptr;
  }
  return descriptor;
}

const IOUSBConfigurationDescriptor* IOUSBHostDevice::getConfigurationDescriptor() const {
  // A negative index means that no configuration is set.
  int index = currentConfiguration_.load();
  return index < 0 ? nullptr : getConfigurationDescriptor(static_cast<UInt8>(index));
}

IOReturn IOUSBHostDevice::deviceRequest(IOService*, StandardUSB::DeviceRequest& request,
                                        void* dataBuffer, uint32_t& bytesTransferred,
                                        uint32_t completionTimeoutMs) {
  bytesTransferred = 0;
  std::shared_ptr<DeviceBackend> device = backend();
  if (!device) return kIOReturnNoDevice;
  if (request.wLength && !dataBuffer) return kIOReturnBadArgument;
  // The device answers into a buffer of the host's: a reply that comes too
  // late must not reach the caller's memory.
  std::vector<UInt8> data(request.wLength);
  // The direction bit decides which way data is copied: out data goes into the host's buffer
  // before the request, in data goes to the caller after it.
  const bool in = request.bmRequestType & kIOUSBEndpointDirectionIn;
  if (!in && request.wLength) std::memcpy(data.data(), dataBuffer, request.wLength);
  uint32_t transferred = 0;
  uint64_t replyDelay = 0;
  IOReturn result = device->controlRequest(request, data.data(), transferred, replyDelay);
  // Widened to 64 bits before the multiplication, since 32 bits of nanoseconds would overflow from
  // 4295 ms on. 5000 ms becomes 5,000,000,000.
  const uint64_t timeout = static_cast<uint64_t>(completionTimeoutMs) * 1'000'000;
  // A timeout of 0 means no limit, and a reply that takes exactly the timeout still counts as in
  // time. On a timeout the caller waits the full timeout and gets no data and a count of 0,
  // although the backend has already handled the request.
  if (completionTimeoutMs && replyDelay > timeout) {
    platform::clock::sleepFor(timeout);
    return kIOReturnTimeout;
  }
  if (replyDelay) platform::clock::sleepFor(replyDelay);
  // Limited to wLength, which is the size of both buffers, whatever count the backend reports.
  bytesTransferred = std::min<uint32_t>(transferred, request.wLength);
  if (in && bytesTransferred) std::memcpy(dataBuffer, data.data(), bytesTransferred);
  return result;
}

IOReturn IOUSBHostDevice::reset() {
  std::shared_ptr<DeviceBackend> device = backend();
  if (!device) return kIOReturnNoDevice;
  device->busReset();
  terminateInterfaces();
  currentConfiguration_ = -1;
  return kIOReturnSuccess;
}

IOReturn IOUSBHostDevice::deviceRequest(IOService* forClient, StandardUSB::DeviceRequest& request,
                                        IOMemoryDescriptor* dataBuffer, uint32_t& bytesTransferred,
                                        uint32_t completionTimeoutMs) {
  // A null descriptor passes this check; the overload below then refuses it if wLength is not
  // zero.
  if (dataBuffer && dataBuffer->getLength() < request.wLength) return kIOReturnBadArgument;
  return deviceRequest(forClient, request, dataBuffer ? dataBuffer->getBytesNoCopy() : nullptr,
                       bytesTransferred, completionTimeoutMs);
}

void IOUSBHostDevice::terminateInterfaces() {
  // copyChildEntries returns an array of its own, so terminating children does not disturb the
  // loop.
  OSArray* children = copyChildEntries(gIOServicePlane);
  for (unsigned int i = 0; i < children->getCount(); ++i) {
    if (auto* interface = OSDynamicCast(IOUSBHostInterface, children->getObject(i))) {
      interface->terminate();
      // setConfiguration attached the interface in the USB plane as well, so that link is removed
      // separately.
      interface->detachFromParent(this, gIOUSBPlane);
    }
  }
  children->release();
}

IOReturn IOUSBHostDevice::setConfiguration(UInt8 bConfigurationValue, bool matchInterfaces) {
  int index = -1;
  // Value 0 asks for the unconfigured state: the search is skipped and index stays -1.
  for (size_t i = 0; bConfigurationValue && i < configurations_.size(); ++i) {
    const IOUSBConfigurationDescriptor* configuration =
        getConfigurationDescriptor(static_cast<UInt8>(i));
    if (configuration && configuration->bConfigurationValue == bConfigurationValue) {
      index = static_cast<int>(i);
      break;
    }
  }
  if (bConfigurationValue && index < 0) return kIOReturnBadArgument;
  StandardUSB::DeviceRequest request{0x00, kIOUSBDeviceRequestSetConfiguration, bConfigurationValue,
                                     0, 0};
  uint32_t transferred = 0;
  // The device is asked before anything changes here, so if it refuses, the old interfaces and
  // configuration stay in place.
  IOReturn result = deviceRequest(this, request, static_cast<void*>(nullptr), transferred);
  if (result != kIOReturnSuccess) return result;
  terminateInterfaces();
  // Must be set before getConfigurationDescriptor() below, which looks up the current
  // configuration by this index.
  currentConfiguration_ = index;
  if (index < 0) return kIOReturnSuccess;
  const IOUSBConfigurationDescriptor* configuration = getConfigurationDescriptor();
  for (const IOUSBInterfaceDescriptor* interface =
           StandardUSB::getNextInterfaceDescriptor(configuration, nullptr);
       interface; interface = StandardUSB::getNextInterfaceDescriptor(
                      configuration, reinterpret_cast<const IOUSBDescriptorHeader*>(interface))) {
    // An interface with several alternate settings has a descriptor for each one. Setting 0 alone
    // gets a service; the others are reached through selectAlternateSetting.
    if (interface->bAlternateSetting != 0) continue;
    IOUSBHostInterface* service =
        IOUSBHostInterface::withInterface(this, static_cast<UInt8>(index), interface);
    if (!service) return kIOReturnNoMemory;
    service->attach(this);
    service->attachToParent(this, gIOUSBPlane);
    service->release();  // held by the registry
    if (matchInterfaces) service->registerService();
  }
  return kIOReturnSuccess;
}

uint64_t IOUSBHostDevice::getFrameNumber(AbsoluteTime* theTime) const {
  std::shared_ptr<DeviceBackend> device = backend();
  uint64_t time = 0;
  // Without a backend both the frame number and the time are 0.
  uint64_t frame = device ? device->frameNumber(&time) : 0;
  if (theTime) *theTime = time;
  return frame;
}

const IOUSBStringDescriptor* IOUSBHostDevice::copyStringDescriptor(UInt8 index,
                                                                   UInt16 languageID) const {
  std::shared_ptr<DeviceBackend> device = backend();
  if (!device || index == 0) return nullptr;
  std::vector<uint8_t> bytes = device->stringDescriptor(index, languageID);
  // The length byte is checked against the bytes received because it sets the size of the copy: a
  // reply of 4 bytes that claims 10 is refused.
  if (bytes.size() < 2 || bytes[1] != kIOUSBDescriptorTypeString || bytes[0] < 2 ||
      bytes[0] > bytes.size()) {
    return nullptr;
  }
  // The copy belongs to the caller, who gives it back through freeDescriptor.
  auto* copy = static_cast<UInt8*>(IOMalloc(bytes[0]));
  std::memcpy(copy, bytes.data(), bytes[0]);
  return reinterpret_cast<const IOUSBStringDescriptor*>(copy);
}

void IOUSBHostDevice::freeDescriptor(const void* descriptor) const {
  IOFree(const_cast<void*>(descriptor), 0);
}

bool IOUSBHostDevice::matchPropertyTable(OSDictionary* table, SInt32*) {
  static const char* const kKeys[] = {"idVendor",     "idProduct",       "bcdDevice",
                                      "bDeviceClass", "bDeviceSubClass", "bDeviceProtocol"};
  return platform::usb::matchNumberKeys(this, table, kKeys, std::size(kKeys));
}

void IOUSBHostDevice::disconnect() {
  // Devices below a hub are its children in the USB plane and go first, recursively. Interfaces
  // hang in the same plane, and the cast skips them.
  OSArray* downstream = copyChildEntries(gIOUSBPlane);
  for (unsigned int i = 0; i < downstream->getCount(); ++i) {
    if (auto* device = OSDynamicCast(IOUSBHostDevice, downstream->getObject(i))) {
      device->disconnect();
    }
  }
  downstream->release();
  std::shared_ptr<DeviceBackend> device;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    connected_ = false;
    // Moving the backend out under the lock stops new transfers, while the queued ones are failed
    // below without the lock. A second call finds no backend and returns early.
    device = std::move(backend_);
  }
  if (!device) return;
  // Endpoints 1 to 15 are emptied in both directions, for example 0x01 and 0x81. Endpoint 0 is
  // left out because deviceRequest calls the backend directly instead of queueing.
  for (int address = 1; address < 16; ++address) {
    for (uint8_t direction : {kIOUSBEndpointDirectionOut, kIOUSBEndpointDirectionIn}) {
      for (platform::usb::Transfer* transfer :
           device->takeTransfers(static_cast<uint8_t>(address | direction))) {
        platform::usb::failTransfer(transfer, kIOReturnAborted);
      }
    }
  }
}

void IOUSBHostDevice::free() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    backend_.reset();
  }
  IOService::free();
}
