#pragma once
// The device's side of its default pipe: standard requests (configuration,
// alternate settings, endpoint halt), the maker's vendor requests, Audio
// Class 1.0 SET_CUR and Audio Class 2.0 CUR and RANGE for sampling frequency
// and valid alternate settings. Its state is what a real device keeps;
// scripts make the next matching requests stall, fail or answer other
// bytes, or answer late; every request is logged with its platform time.

#include <IOKit/usb/USB.h>

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/ConfigurationBuilder.h"

namespace sim {

struct ClockRange {
  uint32_t minimum;
  uint32_t maximum;
  uint32_t resolution;
};

struct RequestRecord {
  StandardUSB::DeviceRequest setup;
  Bytes dataOut;  // OUT requests only
  IOReturn result;
  uint64_t time;  // platform clock, when the request arrived
};

// Which requests a script applies to: bmRequestType and bRequest, and when
// given wValue and wIndex.
struct RequestMatch {
  uint8_t requestType;
  uint8_t request;
  std::optional<uint16_t> value = std::nullopt;
  std::optional<uint16_t> index = std::nullopt;
};

class ControlResponder {
 public:
  // Vendor request numbers of the maker's devices.
  enum : uint8_t {
    kClockSourceName = 3,
    kCurrentClockSource = 4,
    kSelectClockSource = 5,
    kChannelName = 6,
    kCurrentSampleRate = 7,
    kLatencyTable = 0x0C,
  };

  uint8_t configurationValue() const;
  void setConfigurationValue(uint8_t value);
  uint8_t alternateSetting(uint8_t interfaceNumber) const;
  uint32_t sampleRate() const;
  void setSampleRate(uint32_t rate);
  uint8_t clockSourceIndex() const;
  void setClockSourceIndex(uint8_t index);  // 255: none
  void setClockSourceNames(const std::vector<std::string>& names);
  void setChannelNames(bool input, const std::vector<std::string>& names);
  void setLatencyTable(bool input, const Bytes& table);
  // Audio Class 2.0 clock entity: current rate and RANGE subranges.
  void setClock(uint8_t clockID, uint32_t rate, const std::vector<ClockRange>& ranges);
  uint32_t clockRate(uint8_t clockID) const;
  void setValidAlternateSettings(uint8_t interfaceNumber, uint8_t bitmap);

  // The next count requests with this bmRequestType and bRequest stall.
  void stall(uint8_t requestType, uint8_t request, int count = 1);
  // ... fail with result.
  void fail(uint8_t requestType, uint8_t request, IOReturn result, int count = 1);
  // ... succeed with these bytes (short, long or malformed replies).
  void reply(uint8_t requestType, uint8_t request, const Bytes& bytes, int count = 1);
  // The same for the requests a match names.
  void stall(const RequestMatch& match, int count = 1);
  void fail(const RequestMatch& match, IOReturn result, int count = 1);
  void reply(const RequestMatch& match, const Bytes& bytes, int count = 1);
  // The next count matching requests are answered as usual, nanos late.
  void delay(const RequestMatch& match, uint64_t nanos, int count = 1);

  std::vector<RequestRecord> log() const;
  void clearLog();

  // A bus reset: unconfigured, every interface at alternate setting 0.
  void reset();

  // replyDelay: how long the answer takes, in platform-clock nanoseconds.
  IOReturn handle(const StandardUSB::DeviceRequest& request, void* data, uint32_t& transferred,
                  uint64_t& replyDelay);

 private:
  struct Script {
    RequestMatch match;
    std::optional<IOReturn> result;  // none: answered as usual
    std::optional<Bytes> reply;
    uint64_t delay;
    int remaining;
  };
  void add(Script script);
  struct Clock {
    uint32_t rate;
    std::vector<ClockRange> ranges;
  };
  IOReturn answer(const StandardUSB::DeviceRequest& request, const uint8_t* out, Bytes& in);
  IOReturn vendor(const StandardUSB::DeviceRequest& request, const uint8_t* out, Bytes& in);
  IOReturn audioClass2(const StandardUSB::DeviceRequest& request, const uint8_t* out, Bytes& in);

  mutable std::mutex mutex_;
  uint8_t configuration_ = 0;
  std::map<uint8_t, uint8_t> alternateSettings_;
  uint32_t sampleRate_ = 44100;
  uint8_t clockSourceIndex_ = 0;
  std::vector<std::string> clockSourceNames_;
  std::vector<std::string> inputNames_;
  std::vector<std::string> outputNames_;
  Bytes inputLatency_;
  Bytes outputLatency_;
  std::map<uint8_t, Clock> clocks_;
  std::map<uint8_t, uint8_t> validAlternateSettings_;
  std::deque<Script> scripts_;
  std::vector<RequestRecord> log_;
};

}  // namespace sim
