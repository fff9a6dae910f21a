#pragma once
// A simulated USB device: its descriptors, the control responder on its
// default pipe, the bus frame clock and its IN and OUT endpoints. Interrupt
// IN endpoints deliver status messages queued by the test, in order. A
// halted endpoint fails every transfer with the pipe-stalled status until
// the host clears the halt with CLEAR_FEATURE(ENDPOINT_HALT).

#include <PlatformKernel/UsbDeviceBackend.h>

#include <array>
#include <map>
#include <memory>
#include <mutex>

#include "sim/ControlResponder.h"
#include "sim/FrameClock.h"
#include "sim/IsochronousEndpoints.h"
#include "sim/UsbDeviceProfile.h"

namespace sim {

class SimulatedUsbDevice : public platform::usb::DeviceBackend {
 public:
  // A clock given here (or later with useFrameClock) stays when the device
  // is plugged into a bus; without one the device takes the bus's.
  explicit SimulatedUsbDevice(UsbDeviceProfile profile,
                              std::shared_ptr<FrameClock> clock = nullptr);

  const UsbDeviceProfile& profile() const { return profile_; }
  ControlResponder& responder() { return responder_; }
  FrameClock& frameClock() { return *clock_; }
  void useFrameClock(std::shared_ptr<FrameClock> clock);
  // The bus's clock, unless the device was given one.
  void joinBusFrameClock(std::shared_ptr<FrameClock> clock);
  IsochronousEndpoints& isochronous() { return isochronous_; }

  // Queues a status message on an interrupt IN endpoint; it completes the
  // oldest transfer waiting there, now or when one arrives.
  void sendStatus(uint8_t endpointAddress, const std::array<uint8_t, 6>& message);
  // Halts the endpoint.
  void haltEndpoint(uint8_t endpointAddress);
  bool isHalted(uint8_t endpointAddress) const;
  size_t queuedTransfers(uint8_t endpointAddress) const;
  // How many bus resets the device has seen.
  int resetCount() const;

  std::vector<uint8_t> deviceDescriptor() const override;
  size_t configurationCount() const override { return profile_.configurations.size(); }
  std::vector<uint8_t> configurationDescriptor(size_t index) const override;
  std::vector<uint8_t> stringDescriptor(uint8_t index, uint16_t language) const override;
  uint8_t speed() const override { return profile_.speed; }
  uint32_t locationID() const override { return profile_.locationID; }
  IOReturn controlRequest(const StandardUSB::DeviceRequest& request, void* data,
                          uint32_t& transferred, uint64_t& replyDelay) override;
  uint8_t initialConfiguration() const override { return profile_.initialConfiguration; }
  void busReset() override;
  uint64_t frameNumber(uint64_t* time) override;
  void queueTransfer(uint8_t endpointAddress, platform::usb::Transfer* transfer) override;
  std::vector<platform::usb::Transfer*> takeTransfers(uint8_t endpointAddress,
                                                      const void* owner = nullptr) override;
  IOReturn queueIsochronous(uint8_t endpointAddress,
                            platform::usb::IsochronousTransfer* transfer) override;

 private:
  struct Endpoint {
    std::deque<platform::usb::Transfer*> transfers;
    std::deque<std::array<uint8_t, 6>> messages;
    bool halted = false;
  };
  // Completes what can be completed; called without the lock.
  void deliver(uint8_t endpointAddress);

  const UsbDeviceProfile profile_;
  ControlResponder responder_;
  mutable std::mutex mutex_;  // guards clock_ and endpoints_
  std::shared_ptr<FrameClock> clock_;
  bool clockChosen_ = false;
  std::map<uint8_t, Endpoint> endpoints_;
  int resets_ = 0;
  IsochronousEndpoints isochronous_;
};

}  // namespace sim
