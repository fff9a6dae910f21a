/*
 * Plays the device's side of USB control requests: handle() takes a request, answers it from a
 * matching script or else from the simulated state, and logs it. Scripts let a caller force a
 * stall, an error, a fixed reply or a delay for a number of requests. One mutex guards state,
 * scripts and log. handle() holds it while answer(), vendor() and audioClass2() run, so these must
 * use the fields directly: a call to a public accessor from there would lock the mutex twice.
 */
#include "sim/ControlResponder.h"

#include <PlatformClock/PlatformClock.h>

#include <algorithm>
#include <cstring>

#include "sim/UsbDeviceProfile.h"

namespace sim {

namespace {

// Low byte first; size must not exceed 4, the width of the value.
void put(Bytes& bytes, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The reverse of put(): 80 BB 00 with size 3 gives 48000. The caller must have checked that size
// bytes are there.
uint32_t get(const uint8_t* bytes, int size) {
  uint32_t value = 0;
  for (int i = 0; i < size; ++i) value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return value;
}

}  // namespace

uint8_t ControlResponder::configurationValue() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return configuration_;
}

void ControlResponder::setConfigurationValue(uint8_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  configuration_ = value;
}

uint8_t ControlResponder::alternateSetting(uint8_t interfaceNumber) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = alternateSettings_.find(interfaceNumber);
  // An interface that was never set is at alternate setting 0, as USB has it after configuration.
  return it == alternateSettings_.end() ? 0 : it->second;
}

uint32_t ControlResponder::sampleRate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sampleRate_;
}

void ControlResponder::setSampleRate(uint32_t rate) {
  std::lock_guard<std::mutex> lock(mutex_);
  sampleRate_ = rate;
}

uint8_t ControlResponder::clockSourceIndex() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return clockSourceIndex_;
}

void ControlResponder::setClockSourceIndex(uint8_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  clockSourceIndex_ = index;
}

void ControlResponder::setClockSourceNames(const std::vector<std::string>& names) {
  std::lock_guard<std::mutex> lock(mutex_);
  clockSourceNames_ = names;
}

void ControlResponder::setChannelNames(bool input, const std::vector<std::string>& names) {
  std::lock_guard<std::mutex> lock(mutex_);
  (input ? inputNames_ : outputNames_) = names;
}

// An empty table makes the latency request stall.
void ControlResponder::setLatencyTable(bool input, const Bytes& table) {
  std::lock_guard<std::mutex> lock(mutex_);
  (input ? inputLatency_ : outputLatency_) = table;
}

// Adds the clock or replaces both its rate and its ranges. The device's overall sample rate stays
// as it is until the host sets this clock.
void ControlResponder::setClock(uint8_t clockID, uint32_t rate,
                                const std::vector<ClockRange>& ranges) {
  std::lock_guard<std::mutex> lock(mutex_);
  clocks_[clockID] = {rate, ranges};
}

uint32_t ControlResponder::clockRate(uint8_t clockID) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = clocks_.find(clockID);
  return it == clocks_.end() ? 0 : it->second.rate;
}

// One bit per alternate setting, bit 0 for setting 0: 0x03 declares 0 and 1 valid.
void ControlResponder::setValidAlternateSettings(uint8_t interfaceNumber, uint8_t bitmap) {
  std::lock_guard<std::mutex> lock(mutex_);
  validAlternateSettings_[interfaceNumber] = bitmap;
}

void ControlResponder::stall(uint8_t requestType, uint8_t request, int count) {
  // Value and index stay unset in the match, so they are not compared.
  stall(RequestMatch{requestType, request}, count);
}

void ControlResponder::fail(uint8_t requestType, uint8_t request, IOReturn result, int count) {
  fail(RequestMatch{requestType, request}, result, count);
}

void ControlResponder::reply(uint8_t requestType, uint8_t request, const Bytes& bytes, int count) {
  reply(RequestMatch{requestType, request}, bytes, count);
}

void ControlResponder::stall(const RequestMatch& match, int count) {
  fail(match, kUSBHostReturnPipeStalled, count);
}

void ControlResponder::fail(const RequestMatch& match, IOReturn result, int count) {
  // Without reply bytes, a scripted success on an IN request transfers nothing.
  add({match, result, std::nullopt, 0, count});
}

// The scripted success replaces answer(), so a request that would change the state leaves it
// untouched.
void ControlResponder::reply(const RequestMatch& match, const Bytes& bytes, int count) {
  add({match, kIOReturnSuccess, bytes, 0, count});
}

void ControlResponder::delay(const RequestMatch& match, uint64_t nanos, int count) {
  // No result is set, so the request still gets its normal answer and just the delay is added.
  add({match, std::nullopt, std::nullopt, nanos, count});
}

void ControlResponder::add(Script script) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Appended at the end, and the first match wins: scripts for the same request are used up in the
  // order they were added.
  scripts_.push_back(std::move(script));
}

// Puts the device back to unconfigured. Rates, names, clocks, scripts and the log survive.
void ControlResponder::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  configuration_ = 0;
  alternateSettings_.clear();
}

std::vector<RequestRecord> ControlResponder::log() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

void ControlResponder::clearLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.clear();
}

IOReturn ControlResponder::handle(const StandardUSB::DeviceRequest& request, void* data,
                                  uint32_t& transferred, uint64_t& replyDelay) {
  std::lock_guard<std::mutex> lock(mutex_);
  transferred = 0;
  replyDelay = 0;
  const bool in = request.bmRequestType & 0x80;
  const auto* out = in ? nullptr : static_cast<const uint8_t*>(data);
  Bytes reply;
  IOReturn result;
  // An unset value or index in the match accepts whatever the request carries.
  auto script = std::find_if(scripts_.begin(), scripts_.end(), [&](const Script& s) {
    return s.match.requestType == request.bmRequestType && s.match.request == request.bRequest &&
           (!s.match.value || *s.match.value == request.wValue) &&
           (!s.match.index || *s.match.index == request.wIndex);
  });
  if (script != scripts_.end() && script->result) {
    result = *script->result;
    if (script->reply) reply = *script->reply;
  } else {
    result = answer(request, out, reply);
  }
  if (script != scripts_.end()) {
    // Handed to the caller, not waited for here, as the lock is held. It must be read before the
    // erase, which ends the script's life.
    replyDelay = script->delay;
    // A script with a count of 1 or less serves one request and is then removed.
    if (--script->remaining <= 0) scripts_.erase(script);
  }
  if (result == kIOReturnSuccess) {
    if (in) {
      // The host gets no more than it asked for: a 26-byte reply to a request with wLength 2 is
      // cut to 2 bytes, and a short reply is reported at its own size.
      transferred = static_cast<uint32_t>(std::min<size_t>(reply.size(), request.wLength));
      if (transferred) std::memcpy(data, reply.data(), transferred);
    } else {
      transferred = request.wLength;
    }
  }
  // The host's data is logged whatever the result, so a stalled or failed write can still be
  // inspected.
  Bytes sent = out ? Bytes(out, out + request.wLength) : Bytes();
  log_.push_back({request, sent, result, platform::clock::nowNanos()});
  return result;
}

// The state-based answer; the caller holds the lock. Whatever is not recognised ends in a stall,
// the way a USB device refuses a control request.
IOReturn ControlResponder::answer(const StandardUSB::DeviceRequest& request, const uint8_t* out,
                                  Bytes& in) {
  const uint8_t type = request.bmRequestType;
  if (type == 0x80 && request.bRequest == kIOUSBDeviceRequestGetConfiguration) {
    in = {configuration_};
    return kIOReturnSuccess;
  }
  if (type == 0x00 && request.bRequest == kIOUSBDeviceRequestSetConfiguration) {
    configuration_ = static_cast<uint8_t>(request.wValue);
    // Choosing a configuration, even the current one, returns the interfaces to setting 0.
    alternateSettings_.clear();
    return kIOReturnSuccess;
  }
  if (type == 0x01 && request.bRequest == kIOUSBDeviceRequestSetInterface) {
    // The interface is in wIndex and its new setting in wValue.
    alternateSettings_[static_cast<uint8_t>(request.wIndex)] = static_cast<uint8_t>(request.wValue);
    return kIOReturnSuccess;
  }
  if (type == 0x02 && request.bRequest == kIOUSBDeviceRequestClearFeature) return kIOReturnSuccess;
  if (type == 0xC0 || type == 0x40) return vendor(request, out, in);
  // Class 1 sets the rate on an endpoint, as 3 bytes. The endpoint address is ignored, since one
  // rate serves the whole device.
  if (type == 0x22 && request.bRequest == 1 && request.wValue == 0x0100 && request.wLength >= 3) {
    sampleRate_ = get(out, 3);
    return kIOReturnSuccess;
  }
  if (type == 0xA1 || type == 0x21) return audioClass2(request, out, in);
  return kUSBHostReturnPipeStalled;
}

// A break leaves the switch and ends in the stall at the bottom, so an unknown index or request is
// refused.
IOReturn ControlResponder::vendor(const StandardUSB::DeviceRequest& request, const uint8_t*,
                                  Bytes& in) {
  const uint16_t value = request.wValue;
  switch (request.bRequest) {
    case kClockSourceName:
      if (value >= clockSourceNames_.size()) break;
      in = UsbDeviceProfile::stringDescriptor(clockSourceNames_[value]);
      return kIOReturnSuccess;
    case kCurrentClockSource:
      in = {clockSourceIndex_};
      return kIOReturnSuccess;
    case kSelectClockSource:
      // Index 0 is accepted even without names; with three names 0 to 2 are.
      if (value >= std::max<size_t>(clockSourceNames_.size(), 1)) break;
      clockSourceIndex_ = static_cast<uint8_t>(value);
      return kIOReturnSuccess;
    case kChannelName: {
      // Bit 15 selects the inputs and the rest is the channel counted from 0: 0x8002 is the third
      // input.
      const auto& names = value & 0x8000 ? inputNames_ : outputNames_;
      const size_t channel = value & 0x7FFF;
      if (channel >= names.size()) break;
      in = UsbDeviceProfile::stringDescriptor(names[channel]);
      return kIOReturnSuccess;
    }
    case kCurrentSampleRate:
      put(in, sampleRate_, 3);
      return kIOReturnSuccess;
    case kLatencyTable: {
      // The whole value is compared here, so anything but 0x8001 reads the output table.
      const Bytes& table = value == 0x8001 ? inputLatency_ : outputLatency_;
      if (table.empty()) break;
      in = table;
      return kIOReturnSuccess;
    }
    default:
      break;
  }
  return kUSBHostReturnPipeStalled;
}

IOReturn ControlResponder::audioClass2(const StandardUSB::DeviceRequest& request,
                                       const uint8_t* out, Bytes& in) {
  // The control selector is the high byte of wValue. wIndex holds the entity in its high byte and
  // the interface in its low byte.
  const uint8_t selector = static_cast<uint8_t>(request.wValue >> 8);
  const uint8_t entity = static_cast<uint8_t>(request.wIndex >> 8);
  const uint8_t interface = static_cast<uint8_t>(request.wIndex);
  auto clock = clocks_.find(entity);
  if (selector == 1 && clock != clocks_.end()) {
    if (request.bRequest == 1 && request.bmRequestType == 0xA1) {
      put(in, clock->second.rate, 4);
      return kIOReturnSuccess;
    }
    // Reads were served above, so this is the host setting the rate.
    if (request.bRequest == 1 && request.wLength >= 4) {
      clock->second.rate = get(out, 4);
      // Keeps the vendor request for the current rate in step with the clock.
      sampleRate_ = clock->second.rate;
      return kIOReturnSuccess;
    }
    if (request.bRequest == 2 && request.bmRequestType == 0xA1) {
      const auto& ranges = clock->second.ranges;
      // A 2-byte count, then 12 bytes per range: two ranges make 26 bytes.
      put(in, static_cast<uint32_t>(ranges.size()), 2);
      for (const ClockRange& range : ranges) {
        put(in, range.minimum, 4);
        put(in, range.maximum, 4);
        put(in, range.resolution, 4);
      }
      // Without ranges the reply is padded to the size of one, 2 + 12 zero bytes, with the count
      // still 0.
      if (ranges.empty()) in.resize(14);
      return kIOReturnSuccess;
    }
  }
  auto valid = validAlternateSettings_.find(interface);
  // Entity 0 addresses the interface itself. An interface without a registered bitmap stalls.
  if (selector == 2 && entity == 0 && request.bRequest == 1 && request.bmRequestType == 0xA1 &&
      valid != validAlternateSettings_.end()) {
    in = {1, valid->second};
    return kIOReturnSuccess;
  }
  return kUSBHostReturnPipeStalled;
}

}  // namespace sim
