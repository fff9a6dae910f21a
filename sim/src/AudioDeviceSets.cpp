/*
 * Builds complete USB profiles of audio devices, a standard shape and several odd or malformed
 * ones for each of audio classes 1 and 2. The device functions fill in identity and speed and take
 * their bytes from the configuration functions, which chain ConfigurationBuilder calls in the
 * order the descriptors have on the wire. A variant is tested at the spots it changes, and the
 * rest stays as in the standard shape. Terminal ids, interface numbers and endpoint addresses are
 * repeated by hand across these calls, so a change to one must be carried to the others that refer
 * to it.
 */
#include "sim/AudioDeviceSets.h"

namespace sim {

namespace {

constexpr uint8_t kAudio = 1;
constexpr uint8_t kVendor = 0xFF;
constexpr uint8_t kControl = 1;
constexpr uint8_t kStreaming = 2;
constexpr uint8_t kMidi = 3;
constexpr uint8_t kIso = 0x01;
constexpr uint8_t kAsync = 0x04;
constexpr uint8_t kAdaptive = 0x08;
constexpr uint8_t kFeedback = 0x10;
constexpr uint16_t kUsbStreaming = 0x0101;
// Full-speed packets at 48 kHz with room for one sample frame more, for a
// device clock that runs fast: (48 + 1) sample frames of 2 x 2 and 2 x 3 bytes.
constexpr uint16_t kPacket16 = 49 * 4;
constexpr uint16_t kPacket24 = 49 * 6;

Bytes audioClass1Configuration(AudioClass1Variant v, uint8_t value) {
  using V = AudioClass1Variant;
  // The disguise reaches the control and streaming interfaces but not the MIDI one. Subclasses and
  // class-specific descriptors stay, so the audio function can still be recognised by them.
  const uint8_t audio = v == V::VendorClassDisguise ? kVendor : kAudio;
  const uint8_t channels = v == V::AllMono ? 1 : 2;
  const bool withInput = v != V::OutputOnly;
  ConfigurationBuilder b(value);
  // Playback runs from terminal 1 through feature unit 2 to terminal 3; the last argument of an
  // output terminal names its source. The header must list the streaming interfaces that follow: 1
  // and 2, or just 1 without input.
  b.interface(0, 0, audio, kControl, 0)
      .ac1Header(withInput ? std::vector<uint8_t>{1, 2} : std::vector<uint8_t>{1})
      .ac1InputTerminal(1, kUsbStreaming, channels)
      .ac1FeatureUnit(2, 1)
      .ac1OutputTerminal(3, 0x0301, 2);
  if (withInput) b.ac1InputTerminal(4, 0x0201, channels).ac1OutputTerminal(5, kUsbStreaming, 4);

  // Alternate setting 0 has no endpoint, so the stream takes no bus bandwidth until the host
  // selects another one.
  b.interface(1, 0, audio, kStreaming, 0);
  b.interface(1, 1, audio, kStreaming, 0).as1General(1, 1);
  // A descriptor of length 0 between the general and the format descriptor: a reader that steps by
  // the length byte would stay on this spot.
  if (v == V::ZeroLengthMidWalk) b.raw({0x00, 0x24, 0x02});
  if (v == V::ContinuousRange) {
    b.as1FormatContinuous(channels, 2, 16, 44100, 96000);
  } else if (v == V::RateListLongerThanDescriptor) {
    // Claims four rates but carries two. The descriptor is 14 bytes long, while four 3-byte rates
    // would need 20.
    b.as1FormatClaimingRates(4, channels, 2, 16, {44100, 48000});
  } else {
    b.as1FormatType(1, channels, 2, 16, {44100, 48000});
  }
  b.endpoint(0x01, kIso | kAdaptive, kPacket16, 1, true).as1IsoEndpoint(0x01);
  b.interface(1, 2, audio, kStreaming, 0).as1General(1, 1);
  // FormatTypeII alters just this 24-bit setting; setting 1 stays Type I, so the interface offers
  // one format of each kind.
  b.as1FormatType(v == V::FormatTypeII ? 2 : 1, channels, 3, 24, {44100, 48000});
  b.endpoint(0x01, kIso | kAdaptive, kPacket24, 1, true).as1IsoEndpoint(0x01);

  if (withInput) {
    b.interface(2, 0, audio, kStreaming, 0);
    b.interface(2, 1, audio, kStreaming, 0)
        .as1General(5, 1)
        .as1FormatType(1, channels, 3, 24, {44100, 48000})
        .endpoint(0x82, kIso | kAsync, kPacket24, 1, true)
        .as1IsoEndpoint(0x00);
  }
  // Interface numbers stay without a gap: MIDI moves down to 2 when there is no input interface.
  const uint8_t midi = withInput ? 3 : 2;
  b.interface(midi, 0, kAudio, kMidi, 0)
      .midiHeader()
      .endpoint(0x03, 0x02, 64, 0, true)
      .midiEndpoint(1)
      .endpoint(0x84, 0x02, 64, 0, true)
      .midiEndpoint(3);
  // The configuration then claims two interfaces although it holds numbers 0 to 3.
  if (v == V::InterfaceNumberTooHigh) b.numInterfaces(2);
  Bytes bytes = b.build();
  // Patched after build(), because the false total depends on the finished size: 64 bytes more
  // than the buffer holds, low byte first.
  if (v == V::TotalLengthBeyondBuffer) {
    const uint16_t total = static_cast<uint16_t>(bytes.size() + 64);
    bytes[2] = static_cast<uint8_t>(total);
    bytes[3] = static_cast<uint8_t>(total >> 8);
  }
  return bytes;
}

// The plain class 1 configuration that a class 2 device offers first: stereo 16-bit output at 48
// kHz, with terminal 3 fed straight from terminal 1. Its value 1 must differ from the class 2
// configuration's value 2.
Bytes audioClass1Fallback() {
  return ConfigurationBuilder(1)
      .interface(0, 0, kAudio, kControl, 0)
      .ac1Header({1})
      .ac1InputTerminal(1, kUsbStreaming, 2)
      .ac1OutputTerminal(3, 0x0301, 1)
      .interface(1, 0, kAudio, kStreaming, 0)
      .interface(1, 1, kAudio, kStreaming, 0)
      .as1General(1, 1)
      .as1FormatType(1, 2, 2, 16, {48000})
      .endpoint(0x01, kIso | kAdaptive, kPacket16, 1, true)
      .as1IsoEndpoint(0x01)
      .build();
}

// Appends one class 2 data endpoint with its class-specific descriptor. The bytes argument is room
// for 7 sample frames, one more than 48 kHz needs in a 125 microsecond microframe: 7 x 8 channels
// x 4 bytes = 224, 7 x 2 x 2 = 28, 7 x 2 x 4 = 56.
void streamingEndpoint(ConfigurationBuilder& b, AudioClass2Variant v, uint8_t address,
                       uint16_t bytes) {
  using V = AudioClass2Variant;
  // The interval is an exponent: at high speed 1 means each microframe, 4 means 2^3 = 8
  // microframes (1 ms) and 5 means 16 (2 ms).
  const uint8_t interval = v == V::Interval4 ? 4 : v == V::Interval5 ? 5 : 1;
  // Bits 11 and 12 of the packet size count the extra transactions per microframe. 0x1000 means
  // two extra, so 224 becomes 0x10E0: three packets of up to 224 bytes.
  const uint16_t packet = v == V::HighBandwidth ? static_cast<uint16_t>(0x1000 | bytes) : bytes;
  b.endpoint(address, kIso | kAsync, packet, interval);
  // A companion has to follow its endpoint descriptor directly, so it goes ahead of the
  // class-specific one.
  if (v == V::SuperSpeed) b.companion(0, 0, bytes);
  b.as2IsoEndpoint();
}

Bytes audioClass2Configuration(AudioClass2Variant v) {
  using V = AudioClass2Variant;
  const uint8_t audio = v == V::VendorClassDisguise ? kVendor : kAudio;
  ConfigurationBuilder b(2);
  // The association groups interfaces 0 to 2 into one function. The terminals name clock selector
  // 0x2A rather than a source, so a switch between clocks 0x29 and 0x28 moves both directions
  // together.
  b.interfaceAssociation(0, 3, kAudio, 0, 0x20)
      .interface(0, 0, audio, kControl, 0x20)
      .ac2Header()
      .ac2ClockSource(0x29, 0x03, 0x07)
      .ac2ClockSource(0x28, 0x00, 0x05)
      .ac2ClockSelector(0x2A, {0x29, 0x28})
      .ac2InputTerminal(2, kUsbStreaming, 0x2A, 8)
      .ac2OutputTerminal(3, 0x0301, 2, 0x2A)
      .ac2InputTerminal(4, 0x0201, 0x2A, 8)
      .ac2OutputTerminal(5, kUsbStreaming, 4, 0x2A)
      .endpoint(0x83, 0x03, 6, 4);
  b.interface(1, 0, audio, kStreaming, 0x20);
  b.interface(1, 1, audio, kStreaming, 0x20).as2General(2, 8).as2FormatType(4, 24);
  streamingEndpoint(b, v, 0x01, 224);
  // The output is asynchronous, so the device reports its own pace to the host on this feedback
  // endpoint. The input needs none, as its packets already show the pace.
  b.endpoint(0x81, kIso | kFeedback, 4, 4);
  b.interface(1, 2, audio, kStreaming, 0x20).as2General(2, 2).as2FormatType(2, 16);
  streamingEndpoint(b, v, 0x01, 28);
  b.endpoint(0x81, kIso | kFeedback, 4, 4);
  // The 32-bit formats come as further alternate settings behind the existing ones, whose numbers
  // therefore stay the same.
  if (v == V::ThirtyTwoBit) {
    b.interface(1, 3, audio, kStreaming, 0x20).as2General(2, 2).as2FormatType(4, 32);
    streamingEndpoint(b, v, 0x01, 56);
    b.endpoint(0x81, kIso | kFeedback, 4, 4);
  }
  b.interface(2, 0, audio, kStreaming, 0x20);
  b.interface(2, 1, audio, kStreaming, 0x20).as2General(5, 8).as2FormatType(4, 24);
  streamingEndpoint(b, v, 0x82, 224);
  if (v == V::ThirtyTwoBit) {
    b.interface(2, 2, audio, kStreaming, 0x20).as2General(5, 2).as2FormatType(4, 32);
    streamingEndpoint(b, v, 0x82, 56);
  }
  return b.build();
}

}  // namespace

UsbDeviceProfile audioClass1Device(AudioClass1Variant variant, uint16_t vendorID) {
  UsbDeviceProfile profile;
  profile.vendorID = vendorID;
  // Apart from the mixers' product ids, so that no model plug-in takes it
  // for a mixer.
  profile.productID = 0x0111;
  profile.speed = 1;
  profile.manufacturer = "Velmor";
  profile.product = "Velmor TK10";
  profile.serialNumber = "TK10-0001";
  // The three configurations differ in nothing but their value. Values start at 1 because 0 stands
  // for an unconfigured device.
  const int count = variant == AudioClass1Variant::SeveralConfigurations ? 3 : 1;
  for (int i = 1; i <= count; ++i) {
    profile.configurations.push_back(audioClass1Configuration(variant, static_cast<uint8_t>(i)));
  }
  return profile;
}

UsbDeviceProfile audioClass2Device(AudioClass2Variant variant, uint16_t vendorID) {
  UsbDeviceProfile profile;
  profile.vendorID = vendorID;
  // A test variant apart from the build's model ids, as above; devices that
  // stand for a model set the build's id.
  profile.productID = 0x0202;
  // This class triple tells the host that the device groups its interfaces with association
  // descriptors.
  profile.deviceClass = 0xEF;
  profile.deviceSubClass = 2;
  profile.deviceProtocol = 1;
  // FullSpeed changes just this number; its descriptors are those of Standard.
  profile.speed = variant == AudioClass2Variant::SuperSpeed  ? 3
                  : variant == AudioClass2Variant::FullSpeed ? 1
                                                             : 2;
  profile.manufacturer = "Velmor";
  profile.product = "Velmor QK20";
  profile.serialNumber = "QK20-0001";
  profile.configurations = {audioClass1Fallback(), audioClass2Configuration(variant)};
  return profile;
}

std::string variantName(AudioClass1Variant variant) {
  // Indexed by the enumerator's value, so the names must stand in the order of the enum, and a new
  // variant needs its name at the same place.
  static const char* const kNames[] = {"Standard",
                                       "ContinuousRange",
                                       "FormatTypeII",
                                       "AllMono",
                                       "OutputOnly",
                                       "SeveralConfigurations",
                                       "InterfaceNumberTooHigh",
                                       "VendorClassDisguise",
                                       "ZeroLengthMidWalk",
                                       "TotalLengthBeyondBuffer",
                                       "RateListLongerThanDescriptor"};
  return kNames[static_cast<int>(variant)];
}

std::string variantName(AudioClass2Variant variant) {
  // As above, the order here must follow the enum's.
  static const char* const kNames[] = {
      "Standard",  "SuperSpeed", "FullSpeed",           "HighBandwidth",
      "Interval4", "Interval5",  "VendorClassDisguise", "ThirtyTwoBit"};
  return kNames[static_cast<int>(variant)];
}

}  // namespace sim
