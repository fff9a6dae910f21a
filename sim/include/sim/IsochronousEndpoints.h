#pragma once
// The isochronous endpoints of a simulated device and the bus scheduler that
// runs their frame lists: a list completes when the bus frame clock has
// passed its last frame, on a thread of the device that waits on the
// platform clock. IN endpoints make audio at the device sample clock's rate
// in the format of the interface's current alternate setting, every sample
// carrying patternSample(sample frame, channel); OUT endpoints keep the bytes
// each record carried. Every record's request count is checked against the
// endpoint's capacity, and every OUT record's sample frames against the
// rate the device runs at. Tests script record statuses and sizes and list
// statuses; the 8+4-byte envelope wraps each IN packet when it is on.

#include <IOKit/usb/IOUSBHostFamily.h>
#include <PlatformKernel/UsbDeviceBackend.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "sim/ControlResponder.h"
#include "sim/DeviceSampleClock.h"
#include "sim/FrameClock.h"
#include "sim/UsbDeviceProfile.h"

namespace sim {

// A scripted record: its status, and the complete count it reports instead
// of the bytes the device made (taken as given, even beyond the request).
struct IsochronousRecordFault {
  IOReturn status = kIOReturnSuccess;
  std::optional<uint32_t> bytes;
};

class IsochronousEndpoints {
 public:
  static constexpr uint32_t kEnvelopeHead = 8;
  static constexpr uint32_t kEnvelopeTail = 4;

  IsochronousEndpoints(const UsbDeviceProfile& profile, const ControlResponder& responder);
  ~IsochronousEndpoints();
  IsochronousEndpoints(const IsochronousEndpoints&) = delete;
  IsochronousEndpoints& operator=(const IsochronousEndpoints&) = delete;

  void useFrameClock(std::shared_ptr<FrameClock> clock);
  DeviceSampleClock& sampleClock() { return sampleClock_; }

  // The value of a sample, cut to the sample's bytes (little endian).
  static uint32_t patternSample(uint64_t sampleFrame, uint32_t channel) {
    return static_cast<uint32_t>(sampleFrame * 64 + channel);
  }
  void setEnvelope(bool on);
  // The next records of the endpoint, in order.
  void scriptRecords(uint8_t address, const std::vector<IsochronousRecordFault>& faults);
  // The next lists of the endpoint complete with these statuses.
  void scriptListStatuses(uint8_t address, const std::vector<IOReturn>& statuses);
  // OUT: every byte the records carried, in order, and each record's size.
  Bytes captured(uint8_t address) const;
  std::vector<uint32_t> capturedRecordSizes(uint8_t address) const;
  // Records whose request count exceeded the endpoint's capacity.
  size_t capacityViolations() const;
  // OUT records whose sample frames lie more than one away from the
  // device's rate per transaction: audio fed at another rate.
  size_t rateViolations() const;
  size_t scheduledLists(uint8_t address) const;

  IOReturn queue(uint8_t address, platform::usb::IsochronousTransfer* transfer);
  std::vector<platform::usb::Transfer*> take(uint8_t address, const void* owner);

  // The bytes one transaction of the endpoint can carry at the speed.
  static uint32_t capacity(const IOUSBEndpointDescriptor& endpoint, uint16_t bytesPerInterval,
                           uint8_t speed);
  static uint32_t transactionsPerFrame(const IOUSBEndpointDescriptor& endpoint, uint8_t speed);

 private:
  struct Scheduled {
    uint8_t address;
    platform::usb::IsochronousTransfer* transfer;
  };
  struct Endpoint {
    std::deque<IsochronousRecordFault> recordFaults;
    std::deque<IOReturn> listStatuses;
    Bytes captured;
    std::vector<uint32_t> recordSizes;
  };
  struct StreamShape {
    uint32_t channels = 0;
    uint32_t bytesPerSample = 0;
    uint32_t rate = 0;
  };

  void loop();
  void run(const Scheduled& list);
  StreamShape shapeOf(uint8_t address) const;
  // The time the bus has run `transactions` of the list's transactions.
  uint64_t timeAfter(const platform::usb::IsochronousTransfer& list, uint32_t transactions);

  const UsbDeviceProfile& profile_;
  const ControlResponder& responder_;
  DeviceSampleClock sampleClock_;
  mutable std::mutex mutex_;  // guards everything below
  std::condition_variable cv_;
  std::shared_ptr<FrameClock> clock_;
  std::multimap<uint64_t, Scheduled> lists_;  // by completion time, then queue order
  std::map<uint8_t, Endpoint> endpoints_;
  bool envelope_ = false;
  size_t capacityViolations_ = 0;
  size_t rateViolations_ = 0;
  bool stopping_ = false;
  bool ended_ = false;
  std::thread thread_;
};

}  // namespace sim
