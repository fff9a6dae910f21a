/*
 * Plays the device side of a USB connection: it answers descriptor and control requests and pairs
 * the host's queued transfers with status messages, endpoint by endpoint. Transfers and messages
 * may arrive in either order, so whatever adds one then calls deliver, which completes as many
 * pairs as it can. mutex_ guards the endpoint queues and the frame clock, and is released before a
 * transfer is completed. Isochronous transfers take a separate path through isochronous_.
 */
#include "sim/SimulatedUsbDevice.h"

#include <algorithm>
#include <cstring>

namespace sim {

SimulatedUsbDevice::SimulatedUsbDevice(UsbDeviceProfile profile, std::shared_ptr<FrameClock> clock)
    : profile_(std::move(profile)), isochronous_(profile_, responder_) {
  // Recorded before the next line moves the pointer away. A device given no clock runs on one of
  // its own until it joins a bus.
  clockChosen_ = clock != nullptr;
  clock_ = clockChosen_ ? std::move(clock) : std::make_shared<FrameClock>();
  isochronous_.useFrameClock(clock_);
}

// A clock set here counts as chosen, so a later plug into a bus leaves it in place.
void SimulatedUsbDevice::useFrameClock(std::shared_ptr<FrameClock> clock) {
  std::lock_guard<std::mutex> lock(mutex_);
  clock_ = std::move(clock);
  clockChosen_ = true;
  isochronous_.useFrameClock(clock_);
}

void SimulatedUsbDevice::joinBusFrameClock(std::shared_ptr<FrameClock> clock) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An explicitly chosen clock wins over that of the bus.
  if (clockChosen_) return;
  clock_ = std::move(clock);
  isochronous_.useFrameClock(clock_);
}

std::vector<uint8_t> SimulatedUsbDevice::deviceDescriptor() const {
  return profile_.deviceDescriptor();
}

// An index past the last configuration gives empty bytes.
std::vector<uint8_t> SimulatedUsbDevice::configurationDescriptor(size_t index) const {
  return index < profile_.configurations.size() ? profile_.configurations[index] : Bytes();
}

// Indices 1 to 3 match those that the device descriptor announces, and a text that is empty there
// has no descriptor here. The requested language is ignored.
std::vector<uint8_t> SimulatedUsbDevice::stringDescriptor(uint8_t index, uint16_t) const {
  switch (index) {
    case 0:
      // Index 0 lists the languages: four bytes, descriptor type 3, then 0x0409 for US English
      // with its low byte first.
      return {4, 3, 0x09, 0x04};
    case 1:
      return profile_.manufacturer.empty()
                 ? Bytes()
                 : UsbDeviceProfile::stringDescriptor(profile_.manufacturer);
    case 2:
      return profile_.product.empty() ? Bytes()
                                      : UsbDeviceProfile::stringDescriptor(profile_.product);
    case 3:
      return profile_.serialNumber.empty()
                 ? Bytes()
                 : UsbDeviceProfile::stringDescriptor(profile_.serialNumber);
    default:
      return {};
  }
}

IOReturn SimulatedUsbDevice::controlRequest(const StandardUSB::DeviceRequest& request, void* data,
                                            uint32_t& transferred, uint64_t& replyDelay) {
  const IOReturn result = responder_.handle(request, data, transferred, replyDelay);
  // Request type 0x02 is a standard request from the host to an endpoint, and wIndex carries the
  // endpoint address.
  const bool clearsHalt = request.bmRequestType == 0x02 &&
                          request.bRequest == kIOUSBDeviceRequestClearFeature &&
                          request.wValue == kIOUSBEndpointFeatureSelectorStall;
  if (result == kIOReturnSuccess && clearsHalt) {
    const auto address = static_cast<uint8_t>(request.wIndex);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      endpoints_[address].halted = false;
    }
    // Messages may have piled up during the halt. deliver locks mutex_ itself, so the block above
    // has to release it first.
    deliver(address);
  }
  return result;
}

// Clears every halt but leaves the queues alone. A message that waited behind a halt goes out with
// the next transfer queued on its endpoint.
void SimulatedUsbDevice::busReset() {
  responder_.reset();
  std::lock_guard<std::mutex> lock(mutex_);
  ++resets_;
  for (auto& [address, endpoint] : endpoints_) endpoint.halted = false;
}

int SimulatedUsbDevice::resetCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return resets_;
}

uint64_t SimulatedUsbDevice::frameNumber(uint64_t* time) {
  std::shared_ptr<FrameClock> clock;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The copy keeps the clock alive if another thread swaps it while it is being read outside the
    // lock.
    clock = clock_;
  }
  return clock->frameNumber(time);
}

// Without a waiting transfer the message stays queued, in order, until the host supplies one.
void SimulatedUsbDevice::sendStatus(uint8_t endpointAddress,
                                    const std::array<uint8_t, 6>& message) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    endpoints_[endpointAddress].messages.push_back(message);
  }
  deliver(endpointAddress);
}

// Transfers already waiting fail with a stall, as do those queued later, until the halt is
// cleared. Messages are kept.
void SimulatedUsbDevice::haltEndpoint(uint8_t endpointAddress) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    endpoints_[endpointAddress].halted = true;
  }
  deliver(endpointAddress);
}

bool SimulatedUsbDevice::isHalted(uint8_t endpointAddress) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // find, unlike operator[], does not create an entry for an endpoint that has not been used.
  auto it = endpoints_.find(endpointAddress);
  return it != endpoints_.end() && it->second.halted;
}

size_t SimulatedUsbDevice::queuedTransfers(uint8_t endpointAddress) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = endpoints_.find(endpointAddress);
  return it == endpoints_.end() ? 0 : it->second.transfers.size();
}

// The transfer may complete before this returns. Otherwise the pointer is held until deliver
// completes it or takeTransfers hands it back.
void SimulatedUsbDevice::queueTransfer(uint8_t endpointAddress, platform::usb::Transfer* transfer) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    endpoints_[endpointAddress].transfers.push_back(transfer);
  }
  deliver(endpointAddress);
}

// Removes transfers without completing them, which is left to the caller. A null owner matches all
// of them. With transfers of owners A, B and A queued, asking for A returns the first and third
// and leaves B's in place.
std::vector<platform::usb::Transfer*> SimulatedUsbDevice::takeTransfers(uint8_t endpointAddress,
                                                                        const void* owner) {
  std::vector<platform::usb::Transfer*> taken = isochronous_.take(endpointAddress, owner);
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = endpoints_.find(endpointAddress);
  if (it == endpoints_.end()) return taken;
  auto& queued = it->second.transfers;
  for (auto transfer = queued.begin(); transfer != queued.end();) {
    if (!owner || (*transfer)->owner() == owner) {
      taken.push_back(*transfer);
      transfer = queued.erase(transfer);
    } else {
      ++transfer;
    }
  }
  return taken;
}

IOReturn SimulatedUsbDevice::queueIsochronous(uint8_t endpointAddress,
                                              platform::usb::IsochronousTransfer* transfer) {
  return isochronous_.queue(endpointAddress, transfer);
}

// Each round takes one transfer and one message from the queue fronts, or one transfer alone when
// the endpoint is halted. Two messages and one transfer deliver the first message and leave the
// second queued.
void SimulatedUsbDevice::deliver(uint8_t endpointAddress) {
  for (;;) {
    platform::usb::Transfer* transfer;
    std::array<uint8_t, 6> message{};
    bool stalled;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Endpoint& endpoint = endpoints_[endpointAddress];
      if (endpoint.transfers.empty()) return;
      stalled = endpoint.halted;
      if (!stalled && endpoint.messages.empty()) return;
      transfer = endpoint.transfers.front();
      endpoint.transfers.pop_front();
      if (!stalled) {
        message = endpoint.messages.front();
        endpoint.messages.pop_front();
      }
    }
    // Completion happens without the lock, because it may lead to another transfer being queued
    // here.
    if (stalled) {
      transfer->complete(kUSBHostReturnPipeStalled, 0);
      continue;
    }
    // A message is not split across transfers: a 4-byte transfer receives the first four of the
    // six bytes and the rest is dropped, while a 64-byte one completes with a count of 6.
    const uint32_t count = std::min<uint32_t>(transfer->length(), message.size());
    std::memcpy(transfer->data(), message.data(), count);
    transfer->complete(kIOReturnSuccess, count);
  }
}

}  // namespace sim
