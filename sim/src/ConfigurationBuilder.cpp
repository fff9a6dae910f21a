/*
 * Assembles the bytes of one USB configuration descriptor through chained calls, each of which
 * appends a descriptor behind the last. Fields that depend on what comes later, such as the total
 * lengths, the interface count and the endpoint counts, are written as 0 and filled in by build().
 * For that, interface() and the AudioControl headers record their offsets in one ordered list and
 * endpoint() records its own in another. An endpoint or class descriptor belongs to the interface
 * appended before it, so the order of calls is the structure. Nothing is validated, which lets
 * callers produce malformed sets on purpose.
 */
#include "sim/ConfigurationBuilder.h"

#include <algorithm>

namespace sim {

namespace {

constexpr uint8_t kInterface = 4;
constexpr uint8_t kEndpoint = 5;
constexpr uint8_t kCsInterface = 0x24;
constexpr uint8_t kCsEndpoint = 0x25;

// Low byte first, as USB sends its numbers: 0x0301 becomes 01 03.
void put16(Bytes& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

// The width of a class 1 sample rate: 48000 is 0xBB80 and becomes 80 BB 00.
void put24(Bytes& bytes, uint32_t value) {
  put16(bytes, static_cast<uint16_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 16));
}

void put32(Bytes& bytes, uint32_t value) {
  put16(bytes, static_cast<uint16_t>(value));
  put16(bytes, static_cast<uint16_t>(value >> 16));
}

}  // namespace

ConfigurationBuilder::ConfigurationBuilder(uint8_t configurationValue) {
  // The nine-byte configuration header. Bytes 2 to 4, total length and interface count, wait for
  // build(); 0x80 means bus powered, and 50 counts units of 2 mA.
  bytes_ = {9, 2, 0, 0, 0, configurationValue, 0, 0x80, 50};
}

// The common path of the typed calls. The length byte counts itself and the type, hence body size
// + 2, unless the caller passes another length to make it lie. It is one byte, so a body of more
// than 253 bytes cannot be described truthfully.
ConfigurationBuilder& ConfigurationBuilder::descriptor(uint8_t type, const Bytes& body,
                                                       std::optional<uint8_t> length) {
  bytes_.push_back(length.value_or(static_cast<uint8_t>(body.size() + 2)));
  bytes_.push_back(type);
  bytes_.insert(bytes_.end(), body.begin(), body.end());
  return *this;
}

// Records no offset, so build() does not count an interface or endpoint that is added this way.
ConfigurationBuilder& ConfigurationBuilder::raw(const Bytes& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

ConfigurationBuilder& ConfigurationBuilder::interfaceAssociation(uint8_t firstInterface,
                                                                 uint8_t count,
                                                                 uint8_t interfaceClass,
                                                                 uint8_t subClass,
                                                                 uint8_t protocol) {
  return descriptor(11, {firstInterface, count, interfaceClass, subClass, protocol, 0});
}

ConfigurationBuilder& ConfigurationBuilder::interface(uint8_t number, uint8_t alternateSetting,
                                                      uint8_t interfaceClass, uint8_t subClass,
                                                      uint8_t protocol) {
  // Must come before the append, so that the mark holds the descriptor's first byte; build() finds
  // the number at +2 and the endpoint count at +4.
  marks_.push_back({bytes_.size(), true});
  return descriptor(kInterface,
                    {number, alternateSetting, 0, interfaceClass, subClass, protocol, 0});
}

ConfigurationBuilder& ConfigurationBuilder::endpoint(uint8_t address, uint8_t attributes,
                                                     uint16_t maxPacketSize, uint8_t interval,
                                                     bool audioClass1, uint8_t synchAddress) {
  endpointOffsets_.push_back(bytes_.size());
  Bytes body{address, attributes};
  put16(body, maxPacketSize);
  body.push_back(interval);
  // Class 1 audio endpoints are 9 bytes long, with a refresh and a synch address field; other
  // endpoints end after the interval at 7.
  if (audioClass1) {
    body.push_back(0);
    body.push_back(synchAddress);
  }
  return descriptor(kEndpoint, body);
}

// Not entered among the endpoint offsets, since it extends the endpoint before it and must not
// raise the interface's count.
ConfigurationBuilder& ConfigurationBuilder::companion(uint8_t maxBurst, uint8_t attributes,
                                                      uint16_t bytesPerInterval) {
  Bytes body{maxBurst, attributes};
  put16(body, bytesPerInterval);
  return descriptor(0x30, body);
}

ConfigurationBuilder& ConfigurationBuilder::ac1Header(
    const std::vector<uint8_t>& streamingInterfaces) {
  // Marked as a header, not an interface: build() sums up the control descriptors from here but
  // does not end an interface at it.
  marks_.push_back({bytes_.size(), false});
  Bytes body{1};
  put16(body, 0x0100);
  put16(body, 0);  // total length, filled by build()
  body.push_back(static_cast<uint8_t>(streamingInterfaces.size()));
  body.insert(body.end(), streamingInterfaces.begin(), streamingInterfaces.end());
  return descriptor(kCsInterface, body);
}

ConfigurationBuilder& ConfigurationBuilder::ac1InputTerminal(uint8_t id, uint16_t terminalType,
                                                             uint8_t channels) {
  Bytes body{2, id};
  put16(body, terminalType);
  body.push_back(0);
  body.push_back(channels);
  // Stereo is placed at left and right front; with another channel count no positions are claimed.
  put16(body, channels == 2 ? 0x0003 : 0);
  body.push_back(0);
  body.push_back(0);
  return descriptor(kCsInterface, body);
}

ConfigurationBuilder& ConfigurationBuilder::ac1OutputTerminal(uint8_t id, uint16_t terminalType,
                                                              uint8_t source) {
  Bytes body{3, id};
  put16(body, terminalType);
  body.push_back(0);
  body.push_back(source);
  body.push_back(0);
  return descriptor(kCsInterface, body);
}

ConfigurationBuilder& ConfigurationBuilder::ac1FeatureUnit(uint8_t id, uint8_t source) {
  // One control byte per entry: mute and volume on the master, nothing on the two channels.
  return descriptor(kCsInterface, {6, id, source, 1, 0x03, 0x00, 0x00, 0});
}

ConfigurationBuilder& ConfigurationBuilder::as1General(uint8_t terminalLink, uint8_t delay,
                                                       uint16_t formatTag) {
  Bytes body{1, terminalLink, delay};
  put16(body, formatTag);
  return descriptor(kCsInterface, body);
}

// The count byte is taken as given while the length byte follows the rates really present, so the
// two can disagree. With one rate and a matching count of 1 the descriptor has 11 bytes.
ConfigurationBuilder& ConfigurationBuilder::as1FormatClaimingRates(
    uint8_t claimedCount, uint8_t channels, uint8_t subframeSize, uint8_t bitResolution,
    const std::vector<uint32_t>& rates) {
  Bytes body{2, 1, channels, subframeSize, bitResolution, claimedCount};
  for (uint32_t rate : rates) put24(body, rate);
  return descriptor(kCsInterface, body);
}

ConfigurationBuilder& ConfigurationBuilder::as1FormatType(uint8_t formatType, uint8_t channels,
                                                          uint8_t subframeSize,
                                                          uint8_t bitResolution,
                                                          const std::vector<uint32_t>& rates) {
  if (formatType == 1) {
    return as1FormatClaimingRates(static_cast<uint8_t>(rates.size()), channels, subframeSize,
                                  bitResolution, rates);
  }
  // Types II and III carry a maximum bit rate and samples per frame instead.
  Bytes body{2, formatType};
  put16(body, 320);
  put16(body, 1152);
  body.push_back(static_cast<uint8_t>(rates.size()));
  for (uint32_t rate : rates) put24(body, rate);
  return descriptor(kCsInterface, body);
}

ConfigurationBuilder& ConfigurationBuilder::as1FormatContinuous(uint8_t channels,
                                                                uint8_t subframeSize,
                                                                uint8_t bitResolution,
                                                                uint32_t lower, uint32_t upper) {
  // A count of 0 marks a continuous range, and the two rates that follow are then its limits
  // instead of a list.
  return as1FormatClaimingRates(0, channels, subframeSize, bitResolution, {lower, upper});
}

ConfigurationBuilder& ConfigurationBuilder::as1IsoEndpoint(uint8_t attributes,
                                                           uint8_t lockDelayUnits,
                                                           uint16_t lockDelay) {
  Bytes body{1, attributes, lockDelayUnits};
  put16(body, lockDelay);
  return descriptor(kCsEndpoint, body);
}

// One byte longer before the total length than the class 1 header, because of the category;
// build() tells the two apart by the version.
ConfigurationBuilder& ConfigurationBuilder::ac2Header(uint8_t category) {
  marks_.push_back({bytes_.size(), false});
  Bytes body{1};
  put16(body, 0x0200);
  body.push_back(category);
  put16(body, 0);  // total length, filled by build()
  body.push_back(0);
  return descriptor(kCsInterface, body);
}

ConfigurationBuilder& ConfigurationBuilder::ac2ClockSource(uint8_t id, uint8_t attributes,
                                                           uint8_t controls,
                                                           uint8_t associatedTerminal,
                                                           uint8_t iClockSource) {
  return descriptor(kCsInterface,
                    {0x0A, id, attributes, controls, associatedTerminal, iClockSource});
}

ConfigurationBuilder& ConfigurationBuilder::ac2ClockSelector(uint8_t id,
                                                             const std::vector<uint8_t>& sources) {
  Bytes body{0x0B, id, static_cast<uint8_t>(sources.size())};
  body.insert(body.end(), sources.begin(), sources.end());
  // The controls come after the source list, so their offset moves with the number of sources: two
  // sources give 9 bytes in all.
  body.push_back(0x03);
  body.push_back(0);
  return descriptor(kCsInterface, body);
}

// Carries a clock id, which the class 1 terminal has no field for. No channel positions are
// claimed, whatever the count.
ConfigurationBuilder& ConfigurationBuilder::ac2InputTerminal(uint8_t id, uint16_t terminalType,
                                                             uint8_t clock, uint8_t channels) {
  Bytes body{2, id};
  put16(body, terminalType);
  body.push_back(0);
  body.push_back(clock);
  body.push_back(channels);
  put32(body, 0);
  body.push_back(0);
  put16(body, 0);
  body.push_back(0);
  return descriptor(kCsInterface, body);
}

ConfigurationBuilder& ConfigurationBuilder::ac2OutputTerminal(uint8_t id, uint16_t terminalType,
                                                              uint8_t source, uint8_t clock) {
  Bytes body{3, id};
  put16(body, terminalType);
  body.push_back(0);
  body.push_back(source);
  body.push_back(clock);
  put16(body, 0);
  body.push_back(0);
  return descriptor(kCsInterface, body);
}

// In class 2 the channel count stands here and not in the format descriptor, so a new alternate
// setting needs both to agree on the sample frame size.
ConfigurationBuilder& ConfigurationBuilder::as2General(uint8_t terminalLink, uint8_t channels,
                                                       uint8_t formatType, uint32_t formats,
                                                       uint32_t channelConfig,
                                                       uint8_t iChannelNames) {
  Bytes body{1, terminalLink, 0, formatType};
  put32(body, formats);
  body.push_back(channels);
  put32(body, channelConfig);
  body.push_back(iChannelNames);
  return descriptor(kCsInterface, body);
}

// No rates here: a class 2 host asks the clock entity for them, which ControlResponder answers
// from its clock ranges.
ConfigurationBuilder& ConfigurationBuilder::as2FormatType(uint8_t subslotSize,
                                                          uint8_t bitResolution,
                                                          uint8_t formatType) {
  return descriptor(kCsInterface, {2, formatType, subslotSize, bitResolution});
}

ConfigurationBuilder& ConfigurationBuilder::as2IsoEndpoint(uint8_t attributes, uint8_t controls,
                                                           uint8_t lockDelayUnits,
                                                           uint16_t lockDelay) {
  Bytes body{1, attributes, controls, lockDelayUnits};
  put16(body, lockDelay);
  return descriptor(kCsEndpoint, body);
}

ConfigurationBuilder& ConfigurationBuilder::midiHeader() {
  Bytes body{1};
  put16(body, 0x0100);
  // Just the header's own 7 bytes. It is not marked, so build() leaves this value alone.
  put16(body, 7);
  return descriptor(kCsInterface, body);
}

ConfigurationBuilder& ConfigurationBuilder::midiEndpoint(uint8_t jackID) {
  return descriptor(kCsEndpoint, {1, 1, jackID});
}

ConfigurationBuilder& ConfigurationBuilder::hidDescriptor(uint16_t reportDescriptorLength) {
  Bytes body;
  put16(body, 0x0111);
  body.push_back(0);     // country code
  body.push_back(1);     // one class descriptor
  body.push_back(0x22);  // a report descriptor
  put16(body, reportDescriptorLength);
  return descriptor(0x21, body);
}

// Overrides are kept apart from the bytes and applied in build(), so it does not matter when in
// the chain they are set.
ConfigurationBuilder& ConfigurationBuilder::totalLength(uint16_t value) {
  totalLength_ = value;
  return *this;
}

ConfigurationBuilder& ConfigurationBuilder::numInterfaces(uint8_t value) {
  numInterfaces_ = value;
  return *this;
}

Bytes ConfigurationBuilder::build() const {
  // Works on a copy, so the builder can be extended and built again.
  Bytes bytes = bytes_;
  std::vector<uint8_t> numbers;
  for (size_t m = 0; m < marks_.size(); ++m) {
    const size_t begin = marks_[m].offset;
    size_t end = bytes.size();
    // The section ends at the next interface mark or at the end of the bytes. Header marks are
    // passed over, because a header lies inside its interface.
    for (size_t n = m + 1; n < marks_.size(); ++n) {
      if (marks_[n].isInterface) {
        end = marks_[n].offset;
        break;
      }
    }
    if (marks_[m].isInterface) {
      // Collected once per alternate setting; the duplicates go below.
      numbers.push_back(bytes[begin + 2]);
      bytes[begin + 4] = static_cast<uint8_t>(
          std::count_if(endpointOffsets_.begin(), endpointOffsets_.end(),
                        [&](size_t offset) { return offset > begin && offset < end; }));
    } else {
      // The class-specific AudioControl descriptors that follow the header.
      size_t length = 0;
      // Sums the run of control descriptors from the header on, which for the standard class 1
      // device is 10 + 12 + 10 + 9 + 12 + 9 = 62. It stops at another descriptor type, such as an
      // endpoint, and at a zero length, which would otherwise loop forever.
      for (size_t at = begin; at + 1 < end && bytes[at] && bytes[at + 1] == kCsInterface;
           at += bytes[at]) {
        length += bytes[at];
      }
      // Byte 4 is the high byte of the version.
      const size_t field = bytes[begin + 4] == 0x02 ? begin + 6 : begin + 5;  // 2.0 or 1.0
      bytes[field] = static_cast<uint8_t>(length);
      bytes[field + 1] = static_cast<uint8_t>(length >> 8);
    }
  }
  // The header counts interfaces, not alternate settings. The standard class 1 device has seven
  // interface descriptors but the numbers 0 to 3, so 4 is written. unique() drops neighbours only,
  // hence the sort.
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  const uint16_t total = totalLength_.value_or(static_cast<uint16_t>(bytes.size()));
  bytes[2] = static_cast<uint8_t>(total);
  bytes[3] = static_cast<uint8_t>(total >> 8);
  bytes[4] = numInterfaces_.value_or(static_cast<uint8_t>(numbers.size()));
  return bytes;
}

}  // namespace sim
