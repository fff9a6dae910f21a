#pragma once
// Builds USB configuration descriptors byte by byte: standard interface,
// endpoint and companion descriptors and the Audio Class 1.0 and 2.0
// class-specific descriptors. wTotalLength, bNumInterfaces, each
// interface's bNumEndpoints and the AudioControl header's total length are
// filled in by build() unless overridden (to make malformed sets).

#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

using Bytes = std::vector<uint8_t>;

class ConfigurationBuilder {
 public:
  explicit ConfigurationBuilder(uint8_t configurationValue = 1);

  ConfigurationBuilder& interfaceAssociation(uint8_t firstInterface, uint8_t count,
                                             uint8_t interfaceClass, uint8_t subClass,
                                             uint8_t protocol);
  ConfigurationBuilder& interface(uint8_t number, uint8_t alternateSetting, uint8_t interfaceClass,
                                  uint8_t subClass, uint8_t protocol);
  // 7 bytes, or 9 (bRefresh, bSynchAddress) when audioClass1 is set.
  ConfigurationBuilder& endpoint(uint8_t address, uint8_t attributes, uint16_t maxPacketSize,
                                 uint8_t interval, bool audioClass1 = false,
                                 uint8_t synchAddress = 0);
  ConfigurationBuilder& companion(uint8_t maxBurst, uint8_t attributes, uint16_t bytesPerInterval);

  // Audio Class 1.0 AudioControl and AudioStreaming.
  ConfigurationBuilder& ac1Header(const std::vector<uint8_t>& streamingInterfaces);
  ConfigurationBuilder& ac1InputTerminal(uint8_t id, uint16_t terminalType, uint8_t channels);
  ConfigurationBuilder& ac1OutputTerminal(uint8_t id, uint16_t terminalType, uint8_t source);
  ConfigurationBuilder& ac1FeatureUnit(uint8_t id, uint8_t source);
  ConfigurationBuilder& as1General(uint8_t terminalLink, uint8_t delay, uint16_t formatTag = 1);
  ConfigurationBuilder& as1FormatType(uint8_t formatType, uint8_t channels, uint8_t subframeSize,
                                      uint8_t bitResolution, const std::vector<uint32_t>& rates);
  ConfigurationBuilder& as1FormatContinuous(uint8_t channels, uint8_t subframeSize,
                                            uint8_t bitResolution, uint32_t lower, uint32_t upper);
  // A format type descriptor whose bSamFreqType claims more rates than it holds.
  ConfigurationBuilder& as1FormatClaimingRates(uint8_t claimedCount, uint8_t channels,
                                               uint8_t subframeSize, uint8_t bitResolution,
                                               const std::vector<uint32_t>& rates);
  ConfigurationBuilder& as1IsoEndpoint(uint8_t attributes, uint8_t lockDelayUnits = 0,
                                       uint16_t lockDelay = 0);

  // Audio Class 2.0.
  ConfigurationBuilder& ac2Header(uint8_t category = 0x08);
  ConfigurationBuilder& ac2ClockSource(uint8_t id, uint8_t attributes, uint8_t controls,
                                       uint8_t associatedTerminal = 0, uint8_t iClockSource = 0);
  ConfigurationBuilder& ac2ClockSelector(uint8_t id, const std::vector<uint8_t>& sources);
  ConfigurationBuilder& ac2InputTerminal(uint8_t id, uint16_t terminalType, uint8_t clock,
                                         uint8_t channels);
  ConfigurationBuilder& ac2OutputTerminal(uint8_t id, uint16_t terminalType, uint8_t source,
                                          uint8_t clock);
  ConfigurationBuilder& as2General(uint8_t terminalLink, uint8_t channels, uint8_t formatType = 1,
                                   uint32_t formats = 1, uint32_t channelConfig = 0,
                                   uint8_t iChannelNames = 0);
  ConfigurationBuilder& as2FormatType(uint8_t subslotSize, uint8_t bitResolution,
                                      uint8_t formatType = 1);
  ConfigurationBuilder& as2IsoEndpoint(uint8_t attributes = 0, uint8_t controls = 0,
                                       uint8_t lockDelayUnits = 0, uint16_t lockDelay = 0);

  // MIDI streaming header and a class-specific bulk endpoint descriptor.
  ConfigurationBuilder& midiHeader();
  ConfigurationBuilder& midiEndpoint(uint8_t jackID);

  // The HID class descriptor of a HID interface, naming one report descriptor.
  ConfigurationBuilder& hidDescriptor(uint16_t reportDescriptorLength);

  // Any descriptor: bLength is computed from the body unless given.
  ConfigurationBuilder& descriptor(uint8_t type, const Bytes& body,
                                   std::optional<uint8_t> length = std::nullopt);
  ConfigurationBuilder& raw(const Bytes& bytes);

  ConfigurationBuilder& totalLength(uint16_t value);
  ConfigurationBuilder& numInterfaces(uint8_t value);

  Bytes build() const;

 private:
  struct Mark {
    size_t offset;
    bool isInterface;  // else an AudioControl header
  };

  Bytes bytes_;
  std::vector<Mark> marks_;
  std::vector<size_t> endpointOffsets_;
  std::optional<uint16_t> totalLength_;
  std::optional<uint8_t> numInterfaces_;
};

}  // namespace sim
