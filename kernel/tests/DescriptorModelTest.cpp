/*
 * Feeds USB configuration descriptors, well formed and broken, to the driver's descriptor model
 * and checks the tree of interfaces, endpoints, formats and clock sources that comes out. Small
 * builders turn a simulated device or hand-made bytes into a case: a name, the device, the
 * expected attach result and a check on the tree. One parameterized test attaches each case's
 * bytes and then runs its check, also after a failed attach, because part of the tree may remain.
 * The separate tests at the end cover refused input, a plugged device, the vendor remapping and
 * the single descriptor objects.
 */
#include <IOKit/usb/IOUSBHostDevice.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "VelmorKernelConfig.h"
#include "VelmorUSBAudioDescriptorNames.h"
#include "sim/AudioDeviceSets.h"
#include "sim/UsbBus.h"

namespace {

using sim::AudioClass1Variant;
using sim::AudioClass2Variant;
using Configuration = VelmorUSBAudioConfiguration3;

// Differs from the maker's ID, so vendor-class interfaces under it must not be taken for audio.
constexpr UInt16 kOtherVendor = 0x0A11;

// Null when the setting does not exist or is not a streaming interface, so a check can use it to
// test for absence as well.
VelmorUSBAudioStreamInterface3* streaming(const Configuration& c, UInt8 number, UInt8 alt) {
  return OSDynamicCast(VelmorUSBAudioStreamInterface3, c.getInterface(number, alt));
}

// One row of the parameterized test. The check sees the configuration whatever attach returned, so
// a row that expects an error may use it to state what was kept.
struct DescriptorCase {
  std::string name;
  sim::UsbDeviceProfile device;
  IOReturn attachResult;
  std::function<void(const Configuration&)> check;
  int configurationIndex = -1;  // -1: the last, as the driver uses
};
// Without this, GoogleTest would print the raw bytes of the struct as the parameter's value.
void PrintTo(const DescriptorCase& c, std::ostream* os) {
  *os << c.name;
}

// The suffix keeps names apart when one variant runs under two vendors, as the disguised device
// does; GoogleTest needs unique names within a suite.
DescriptorCase ac1(AudioClass1Variant v, IOReturn result,
                   std::function<void(const Configuration&)> check, UInt16 vendor = kVelmorVendorID,
                   const char* suffix = "") {
  return {"AC1_" + sim::variantName(v) + suffix, sim::audioClass1Device(v, vendor), result, check};
}

DescriptorCase ac2(AudioClass2Variant v, IOReturn result,
                   std::function<void(const Configuration&)> check, UInt16 vendor = kVelmorVendorID,
                   const char* suffix = "") {
  return {"AC2_" + sim::variantName(v) + suffix, sim::audioClass2Device(v, vendor), result, check};
}

// For rows where the attach result is the whole expectation.
void expectNothing(const Configuration&) {}

// A case of the maker's device with one built configuration.
DescriptorCase built(const char* name, const sim::ConfigurationBuilder& b, IOReturn result,
                     std::function<void(const Configuration&)> check) {
  sim::UsbDeviceProfile profile;
  profile.vendorID = kVelmorVendorID;
  profile.configurations.push_back(b.build());
  return {name, profile, result, check};
}

// A one-interface Audio Class 1.0 streaming set with a given format descriptor.
DescriptorCase ac1Format(const char* name, IOReturn result, const sim::Bytes& generalOrNothing,
                         const sim::Bytes& format,
                         std::function<void(const Configuration&)> check) {
  // Setting 0 of the streaming interface has no endpoint; the descriptors under test go into
  // setting 1. They are added raw, without correcting their lengths, so a row can pass one that is
  // a byte too short.
  sim::ConfigurationBuilder b(1);
  b.interface(0, 0, 1, 1, 0).ac1Header({1}).interface(1, 0, 1, 2, 0).interface(1, 1, 1, 2, 0);
  b.raw(generalOrNothing).raw(format).endpoint(0x01, 0x09, 192, 1, true).as1IsoEndpoint(0);
  return built(name, b, result, check);
}

// A one-interface Audio Class 2.0 streaming set with a given format type.
DescriptorCase ac2Format(const char* name, IOReturn result, UInt8 formatType) {
  sim::ConfigurationBuilder b(1);
  b.interface(0, 0, 1, 1, 0x20).ac2Header().ac2ClockSource(0x29, 0x03, 0x07);
  // The format type goes into both the general and the format type descriptor, so the two agree
  // and only the type itself can decide the result.
  b.interface(1, 0, 1, 2, 0x20).interface(1, 1, 1, 2, 0x20).as2General(1, 2, formatType);
  b.as2FormatType(4, 24, formatType).endpoint(0x01, 0x05, 224, 1).as2IsoEndpoint();
  return built(name, b, result, expectNothing);
}

// A well-formed general descriptor of 7 bytes, for rows that vary only the format descriptor; the
// row with a 6-byte one is refused.
const sim::Bytes kGeneral{7, 0x24, 1, 1, 1, 1, 0};

// The maker's disguised audio interfaces followed by a HID interface and a
// vendor-class interface of another subclass, each with endpoints.
DescriptorCase withOtherInterfaces() {
  // The endpoints after the streaming interface are the point here: a walk that kept adding
  // endpoints to the last audio interface while passing over foreign ones would give interface 1
  // more than its own.
  sim::ConfigurationBuilder b(1);
  b.interface(0, 0, 0xFF, 1, 0).ac1Header({1});
  b.interface(1, 0, 0xFF, 2, 0).interface(1, 1, 0xFF, 2, 0).as1General(1, 1);
  b.as1FormatType(1, 2, 2, 16, {48000}).endpoint(0x01, 0x09, 192, 1, true).as1IsoEndpoint(1);
  b.interface(2, 0, 3, 0, 0).hidDescriptor(64).endpoint(0x85, 0x03, 8, 4);
  b.interface(3, 0, 0xFF, 0xFF, 0).endpoint(0x06, 0x02, 64, 0).endpoint(0x87, 0x02, 64, 0);
  return built("AC1_HidAndVendorInterfaces", b, kIOReturnSuccess, [](const Configuration& c) {
    // The count covers all four interfaces, although only the two audio ones are kept as objects.
    EXPECT_EQ(c.getNumInterfaces(), 4);
    EXPECT_NE(c.getControlInterface(), nullptr);
    EXPECT_NE(streaming(c, 1, 1)->getEndpoint(0), nullptr);
    // A second endpoint here would be the HID interface's 0x85.
    EXPECT_EQ(streaming(c, 1, 1)->getEndpoint(1), nullptr);
    EXPECT_EQ(c.getInterface(2), nullptr);
    // The maker's vendor class alone is not enough: subclass 0xFF is not remapped to audio, so
    // this interface is left out.
    EXPECT_EQ(c.getInterface(3), nullptr);
  });
}

// Pairs each variant with its outcome. Among the hand-made rows, one states 24 bits in subframes
// of 2 bytes and expects 3 bytes per sample, so the bit depth prevails over a subframe too small
// for it. Another cuts the format descriptor to 10 bytes, one short of the 8 + 3 that a single
// 3-byte rate needs, and is refused.
std::vector<DescriptorCase> descriptorCases() {
  return {
      ac1(AudioClass1Variant::Standard, kIOReturnSuccess,
          [](const Configuration& c) {
            EXPECT_EQ(c.getFlags() & kVelmorUSBAudioConfigurationAudioClass2, 0u);
            // Includes the MIDI interface, number 3, which has no object in the tree.
            EXPECT_EQ(c.getNumInterfaces(), 4);
            // Settings 0, 1 and 2.
            EXPECT_EQ(c.getNumAlternateSettings(1), 3u);
            EXPECT_EQ(c.getNumAlternateSettings(3), 0u);  // MIDI streaming is not kept
            EXPECT_EQ(c.getInterface(3), nullptr);
            EXPECT_NE(OSDynamicCast(VelmorUSBAudio0100ControlInterface3, c.getControlInterface()),
                      nullptr);
            auto* out16 = streaming(c, 1, 1);
            ASSERT_NE(OSDynamicCast(VelmorUSBAudio0100StreamInterface3, out16), nullptr);
            EXPECT_EQ(out16->getChannels(), 2);
            EXPECT_EQ(out16->getBitResolution(), 16);
            EXPECT_EQ(out16->getBytesPerSample(), 2);
            EXPECT_EQ(out16->getFormatType(), 1);
            EXPECT_FALSE(out16->isInput());
            // The type stays at its place in the endpoint's attributes, bits 2 and 3, so adaptive
            // reads 0x08 and asynchronous 0x04.
            EXPECT_EQ(out16->getSynchronizationType(), 0x08);
            // 196 bytes hold 49 frames of 2 channels at 2 bytes, one more than the 48 frames a
            // millisecond brings at 48000 Hz.
            EXPECT_EQ(out16->getMaxPacketSize(), 196);
            // This figure comes from a SuperSpeed companion descriptor, so an endpoint without one
            // reports 0.
            EXPECT_EQ(out16->getBytesPerInterval(), 0);
            EXPECT_TRUE(out16->hasSampleFreqControl());
            // The same endpoint is served once per 1 ms frame at full speed but once per
            // microframe, 8 times a frame, at high speed.
            EXPECT_EQ(out16->getTransactionsPerUSBFrame(kUSBHostConnectionSpeedFull), 1u);
            EXPECT_EQ(out16->getTransactionsPerUSBFrame(kUSBHostConnectionSpeedHigh), 8u);
            EXPECT_TRUE(out16->isAvailableSampleRate(44100));
            // Lies between 44100 and 48000: a list of single rates must not be read as a range.
            EXPECT_FALSE(out16->isAvailableSampleRate(46000));
            EXPECT_EQ(streaming(c, 1, 2)->getBytesPerSample(), 3);  // subframe 3, 24 bits
            EXPECT_EQ(c.getInterface(1, 5), nullptr);
            auto* in = streaming(c, 2, 1);
            EXPECT_TRUE(in->isInput());
            EXPECT_EQ(in->getSynchronizationType(), 0x04);
            // The MIDI interface's bulk endpoints do not join the interface before it.
            EXPECT_NE(in->getEndpoint(0), nullptr);
            EXPECT_EQ(in->getEndpoint(1), nullptr);
            UInt8 alt = 0xFF;
            // Settings 1 and 2 both offer 48000; the lower one is chosen.
            EXPECT_EQ(c.selectAlternateSetting(1, 48000, &alt), kIOReturnSuccess);
            EXPECT_EQ(alt, 1);
            EXPECT_EQ(c.selectAlternateSetting(1, 96000, &alt), kIOReturnError);
            EXPECT_EQ(c.selectAlternateSetting(9, 48000, &alt), kIOReturnError);
            EXPECT_TRUE(c.isValidSampleRate(1, 2, 48000));
            // The control interface carries no rates, and the next line's setting does not exist;
            // both answer false instead of failing.
            EXPECT_FALSE(c.isValidSampleRate(0, 0, 48000));
            EXPECT_FALSE(c.isValidSampleRate(1, 7, 48000));
            IOAudioStreamFormat format{};
            streaming(c, 1, 2)->makeAudioStreamFormat(&format, 2, 0x0201);
            EXPECT_EQ(format.fSampleFormat, kIOAudioStreamSampleFormatLinearPCM);
            EXPECT_EQ(format.fNumericRepresentation, kIOAudioStreamNumericRepresentationSignedInt);
            EXPECT_EQ(format.fBitDepth, 24);
            // The width follows the 3 bytes per sample, here equal to the depth; the driver tag
            // below is passed through as given.
            EXPECT_EQ(format.fBitWidth, 24);
            EXPECT_EQ(format.fDriverTag, 0x0201u);
            EXPECT_EQ(format.fByteOrder, kIOAudioStreamByteOrderLittleEndian);
          }),
      ac1(AudioClass1Variant::ContinuousRange, kIOReturnSuccess,
          [](const Configuration& c) {
            auto* out = streaming(c, 1, 1);
            // Rates are compared with the ends of the range: 48000 and 96000 are inside, 192000 is
            // above it and 44099 below it.
            EXPECT_TRUE(out->isAvailableSampleRate(48000));
            EXPECT_TRUE(out->isAvailableSampleRate(96000));
            EXPECT_FALSE(out->isAvailableSampleRate(192000));
            EXPECT_FALSE(out->isAvailableSampleRate(44099));
          }),
      ac1(AudioClass1Variant::FormatTypeII, kIOReturnUnsupported, expectNothing),
      ac1(AudioClass1Variant::AllMono, kIOReturnSuccess,
          [](const Configuration& c) { EXPECT_EQ(streaming(c, 1, 1)->getChannels(), 1); }),
      ac1(AudioClass1Variant::OutputOnly, kIOReturnSuccess,
          [](const Configuration& c) {
            EXPECT_NE(c.getInterface(1), nullptr);
            EXPECT_EQ(c.getInterface(2), nullptr);
          }),
      ac1(AudioClass1Variant::SeveralConfigurations, kIOReturnSuccess,
          [](const Configuration& c) {
            // No index is given, so the last configuration is used, and its value is 3.
            EXPECT_EQ(c.getConfigurationDescriptor()->bConfigurationValue, 3);
          }),
      ac1(AudioClass1Variant::InterfaceNumberTooHigh, kIOReturnError,
          [](const Configuration& c) { EXPECT_NE(c.getInterface(1), nullptr); }),
      ac1(AudioClass1Variant::VendorClassDisguise, kIOReturnSuccess,
          [](const Configuration& c) {
            auto* control = c.getControlInterface();
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->getInterfaceClass(), 1);
            // The descriptor handed out by the interface shows the audio class too, so code that
            // reads it directly agrees with the getter.
            EXPECT_EQ(control->getInterfaceDescriptor()->bInterfaceClass, 1);
            EXPECT_EQ(streaming(c, 1, 1)->getInterfaceSubClass(), 2);
            EXPECT_EQ(streaming(c, 1, 1)->getInterfaceProtocol(), 0);
          }),
      ac1(AudioClass1Variant::VendorClassDisguise, kIOReturnError, expectNothing, kOtherVendor,
          "_OtherVendor"),
      ac1(AudioClass1Variant::ZeroLengthMidWalk, kIOReturnError,
          [](const Configuration& c) {
            // A descriptor of length zero gives the walk no way forward, so attach ends with an
            // error. What was built before that point stays: interface 1 is there, interface 2 was
            // not reached.
            EXPECT_NE(streaming(c, 1, 1), nullptr);
            EXPECT_EQ(c.getInterface(2), nullptr);
          }),
      ac1(AudioClass1Variant::TotalLengthBeyondBuffer, kIOReturnSuccess,
          [](const Configuration& c) { EXPECT_NE(streaming(c, 2, 1), nullptr); }),
      ac1(AudioClass1Variant::RateListLongerThanDescriptor, kIOReturnSuccess,
          [](const Configuration& c) {
            auto* out = OSDynamicCast(VelmorUSBAudio0100StreamInterface3, streaming(c, 1, 1));
            // The descriptor claims more rates than fit in its length; only the two that lie
            // inside it count. A rate of 0 being available would mean that bytes beyond them were
            // taken as rates.
            EXPECT_EQ(out->getNumSampleRates(), 2u);
            EXPECT_TRUE(out->isAvailableSampleRate(48000));
            EXPECT_FALSE(out->isAvailableSampleRate(0));
          }),
      ac1Format(
          "AC1_Subframe2Bits24", kIOReturnSuccess, kGeneral,
          {14, 0x24, 2, 1, 2, 2, 24, 2, 0x44, 0xAC, 0, 0x80, 0xBB, 0},
          [](const Configuration& c) { EXPECT_EQ(streaming(c, 1, 1)->getBytesPerSample(), 3); }),
      ac1Format("AC1_GeneralTooShort", kIOReturnBadArgument, {6, 0x24, 1, 1, 1, 1},
                {11, 0x24, 2, 1, 2, 2, 16, 1, 0x80, 0xBB, 0}, expectNothing),
      ac1Format("AC1_FormatTooShort", kIOReturnBadArgument, kGeneral,
                {10, 0x24, 2, 1, 2, 2, 16, 1, 0x80, 0xBB}, expectNothing),
      ac1Format("AC1_FormatTypeIII", kIOReturnUnsupported, kGeneral,
                {11, 0x24, 2, 3, 2, 2, 16, 1, 0x80, 0xBB, 0}, expectNothing),
      ac1Format("AC1_ContinuousCutShort", kIOReturnSuccess, kGeneral,
                {11, 0x24, 2, 1, 2, 2, 16, 0, 0x44, 0xAC, 0},
                [](const Configuration& c) {
                  // A continuous range needs two 3-byte rates after the first 8 bytes, 14 in all.
                  // With 11 bytes the upper end is absent, so attach succeeds but even the lower
                  // end, 44100, is not available.
                  EXPECT_FALSE(streaming(c, 1, 1)->isAvailableSampleRate(44100));
                }),
      withOtherInterfaces(),
      ac2(AudioClass2Variant::Standard, kIOReturnSuccess,
          [](const Configuration& c) {
            EXPECT_EQ(c.getFlags() & kVelmorUSBAudioConfigurationAudioClass2, 1u);
            auto* control =
                OSDynamicCast(VelmorUSBAudio0200ControlInterface3, c.getControlInterface());
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->getNumOfClockSources(), 2u);
            // Clock indices start at 1 and follow descriptor order, not the IDs: 0x29 comes before
            // 0x28, and 0 and 3 lie outside the two.
            EXPECT_EQ(control->getClockSource(0), nullptr);
            EXPECT_EQ(control->getClockSource(1)->getClockID(), 0x29);
            EXPECT_EQ(control->getClockSource(2)->getClockID(), 0x28);
            EXPECT_EQ(control->getClockSource(3), nullptr);
            UInt8 address = 0;
            // The control interface has an endpoint of its own; bit 7 of 0x83 marks it as an
            // input.
            EXPECT_TRUE(control->getEndpointAddress(0, &address));
            EXPECT_EQ(address, 0x83);
            auto* out = OSDynamicCast(VelmorUSBAudio0200StreamInterface3, streaming(c, 1, 1));
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(out->getChannels(), 8);
            EXPECT_EQ(out->getBitResolution(), 24);
            // 24-bit samples travel in 4-byte slots here, unlike the packed 3 bytes of the Audio
            // Class 1.0 case.
            EXPECT_EQ(out->getBytesPerSample(), 4);
            // Audio Class 2.0 streaming descriptors list no rates, so the stream accepts even this
            // one; whether the device can run at it is a question for its clock source.
            EXPECT_TRUE(out->isAvailableSampleRate(12345));
            EXPECT_FALSE(out->hasSampleFreqControl());
            EXPECT_EQ(out->getSynchronizationType(), 0x04);
            // 224 bytes hold 7 frames of 8 channels at 4 bytes, one more than the 6 frames a
            // microframe brings at 48000 Hz.
            EXPECT_EQ(out->getMaxPacketSize(), 224);
            EXPECT_NE(out->getEndpoint(1), nullptr);  // the feedback endpoint
            EXPECT_EQ(out->getBytesPerInterval(), 0);
            EXPECT_EQ(out->getTransactionsPerUSBFrame(kUSBHostConnectionSpeedHigh), 8u);
            EXPECT_EQ(streaming(c, 1, 2)->getBytesPerSample(), 2);
            EXPECT_TRUE(streaming(c, 2, 1)->isInput());
          }),
      {"AC2_FallbackConfiguration", sim::audioClass2Device(AudioClass2Variant::Standard, 1),
       kIOReturnSuccess,
       [](const Configuration& c) {
         // Index 0 selects the first configuration instead of the last; the Audio Class 2.0 flag
         // belongs to the attached configuration, not to the device, and is clear here.
         EXPECT_EQ(c.getFlags(), 0u);
         EXPECT_EQ(c.getConfigurationDescriptor()->bConfigurationValue, 1);
       },
       0},
      ac2(AudioClass2Variant::SuperSpeed, kIOReturnSuccess,
          [](const Configuration& c) {
            auto* out = streaming(c, 1, 1);
            EXPECT_EQ(out->getBytesPerInterval(), 224);
            UInt16 bytes = 0;
            EXPECT_TRUE(out->getBytesPerInterval(0, &bytes));
            // Endpoint index 1 has no such figure to give, which is reported as false and not as a
            // size of 0.
            EXPECT_FALSE(out->getBytesPerInterval(1, &bytes));
            EXPECT_EQ(out->getTransactionsPerUSBFrame(kUSBHostConnectionSpeedSuper), 8u);
          }),
      ac2(AudioClass2Variant::FullSpeed, kIOReturnSuccess,
          [](const Configuration& c) {
            EXPECT_EQ(streaming(c, 1, 1)->getTransactionsPerUSBFrame(kUSBHostConnectionSpeedFull),
                      1u);
          }),
      ac2(AudioClass2Variant::HighBandwidth, kIOReturnSuccess,
          [](const Configuration& c) {
            // The field is returned undecoded: the low 11 bits are 0x0E0 = 224 bytes, and bits 11
            // and 12 hold 2 further transactions, 3 * 224 = 672 bytes per microframe. Code that
            // sizes buffers has to split it first.
            EXPECT_EQ(streaming(c, 1, 1)->getMaxPacketSize(), 0x10E0);
          }),
      ac2(AudioClass2Variant::Interval4, kIOReturnSuccess,
          [](const Configuration& c) {
            // Interval 4 means every 2^3 = 8 microframes, which is once per frame.
            EXPECT_EQ(streaming(c, 1, 1)->getTransactionsPerUSBFrame(kUSBHostConnectionSpeedHigh),
                      1u);
          }),
      ac2(AudioClass2Variant::Interval5, kIOReturnSuccess,
          [](const Configuration& c) {
            // Interval 5 means every 16 microframes, or half a transaction per frame; the result
            // stays at 1 and does not fall to 0.
            EXPECT_EQ(streaming(c, 2, 1)->getTransactionsPerUSBFrame(kUSBHostConnectionSpeedHigh),
                      1u);
          }),
      ac2(AudioClass2Variant::VendorClassDisguise, kIOReturnSuccess,
          [](const Configuration& c) {
            EXPECT_EQ(c.getFlags() & kVelmorUSBAudioConfigurationAudioClass2, 1u);
            auto* out = streaming(c, 1, 1);
            ASSERT_NE(OSDynamicCast(VelmorUSBAudio0200StreamInterface3, out), nullptr);
            EXPECT_EQ(out->getInterfaceClass(), 1);
            EXPECT_EQ(out->getInterfaceSubClass(), 2);
            // Protocol 0x20 survives the remapping, since it is what tells Audio Class 2.0 from
            // 1.0.
            EXPECT_EQ(out->getInterfaceProtocol(), 0x20);
          }),
      ac2Format("AC2_FormatTypeI", kIOReturnSuccess, 1),
      ac2Format("AC2_FormatTypeIII", kIOReturnUnsupported, 3),
      ac2(AudioClass2Variant::VendorClassDisguise, kIOReturnError, expectNothing, kOtherVendor,
          "_OtherVendor"),
  };
}

class DescriptorModelTest : public testing::TestWithParam<DescriptorCase> {};

TEST_P(DescriptorModelTest, AttachBuildsTheTree) {
  const DescriptorCase& c = GetParam();
  // The default of -1 becomes the last index: with three configurations, 2.
  const size_t index =
      c.configurationIndex < 0 ? c.device.configurations.size() - 1 : c.configurationIndex;
  const sim::Bytes& bytes = c.device.configurations[index];
  Configuration* configuration = new Configuration;
  ASSERT_TRUE(configuration->init(c.device.vendorID, c.device.productID, c.device.releaseNumber));
  EXPECT_EQ(
      configuration->attach(reinterpret_cast<const IOUSBConfigurationDescriptor*>(bytes.data()),
                            static_cast<UInt32>(bytes.size())),
      c.attachResult);
  // Not guarded by the attach result. An ASSERT that fails inside the check leaves only the check,
  // so the release below still runs.
  c.check(*configuration);
  configuration->release();
}

INSTANTIATE_TEST_SUITE_P(Sets, DescriptorModelTest, testing::ValuesIn(descriptorCases()),
                         [](const testing::TestParamInfo<DescriptorCase>& info) {
                           return info.param.name;
                         });

TEST(DescriptorModel_Attach, RefusesMissingShortAndRepeatedDescriptors) {
  Configuration* configuration = new Configuration;
  configuration->init(kVelmorVendorID, 1, 1);
  EXPECT_EQ(configuration->attach(nullptr), kIOReturnBadArgument);
  // Its total length field says 3, less than the 9 bytes of the descriptor itself. It is refused
  // both with the buffer's size and without it, when that field is all attach has to go by.
  sim::Bytes tiny{9, 2, 3, 0, 1, 1, 0, 0x80, 50};
  EXPECT_EQ(
      configuration->attach(reinterpret_cast<const IOUSBConfigurationDescriptor*>(tiny.data()),
                            static_cast<UInt32>(tiny.size())),
      kIOReturnError);
  EXPECT_EQ(
      configuration->attach(reinterpret_cast<const IOUSBConfigurationDescriptor*>(tiny.data())),
      kIOReturnError);
  configuration->release();

  sim::Bytes bytes = sim::audioClass1Device(AudioClass1Variant::Standard, 1).configurations[0];
  configuration = new Configuration;
  configuration->init(1, 1, 1);
  auto* descriptor = reinterpret_cast<const IOUSBConfigurationDescriptor*>(bytes.data());
  // 8 bytes cannot hold the 9-byte header. The refusal leaves the object usable, as the next
  // attach succeeds; after that success a further attach is an error, so each configuration object
  // takes one descriptor.
  EXPECT_EQ(configuration->attach(descriptor, 8), kIOReturnBadArgument);
  EXPECT_EQ(configuration->attach(descriptor), kIOReturnSuccess);
  EXPECT_EQ(configuration->attach(descriptor), kIOReturnError);
  configuration->release();
}

TEST(DescriptorModel_Attach, BuildsFromTheConfigurationThePluggedDeviceHandsOut) {
  sim::UsbBus bus;
  for (const sim::UsbDeviceProfile& profile :
       {sim::audioClass1Device(AudioClass1Variant::SeveralConfigurations, 1),
        sim::audioClass2Device(AudioClass2Variant::Standard, 1)}) {
    IOUSBHostDevice* device = bus.plug(std::make_shared<sim::SimulatedUsbDevice>(profile));
    const IOUSBDeviceDescriptor* d = device->getDeviceDescriptor();
    VelmorUSBAudioConfiguration* configuration = new VelmorUSBAudioConfiguration;
    configuration->init(d->idVendor, d->idProduct, d->bcdDevice);
    // Configurations are indexed from 0, so the last one is the count less one.
    EXPECT_EQ(configuration->attach(device->getConfigurationDescriptor(
                  static_cast<UInt8>(d->bNumConfigurations - 1))),
              kIOReturnSuccess);
    // The first device has three configurations and its last has value 3; the other device's last
    // has value 2.
    EXPECT_EQ(configuration->getConfigurationDescriptor()->bConfigurationValue,
              d->bNumConfigurations == 3 ? 3 : 2);
    EXPECT_NE(configuration->getControlInterface(), nullptr);
    configuration->release();
    bus.unplug(device);
  }
}

// Class, subclass and protocol as the device reports them, and as the model should see them.
struct ConversionCase {
  UInt16 vendor;
  UInt8 from[3];
  UInt8 to[3];
};

TEST(DescriptorModel_VendorTable, RemapsOnlyTheMakersAudioSubclasses) {
  // Within the maker's rows, subclasses 1 and 2 become audio, with protocol 0x20 kept and 0x07
  // turned into 0. Subclass 3, an interface already of the audio class, and another vendor's
  // interface come back unchanged.
  const ConversionCase cases[] = {
      {kVelmorVendorID, {0xFF, 1, 0x20}, {1, 1, 0x20}},
      {kVelmorVendorID, {0xFF, 2, 0x20}, {1, 2, 0x20}},
      {kVelmorVendorID, {0xFF, 1, 0x07}, {1, 1, 0}},
      {kVelmorVendorID, {0xFF, 2, 0}, {1, 2, 0}},
      {kVelmorVendorID, {0xFF, 3, 0x20}, {0xFF, 3, 0x20}},
      {kVelmorVendorID, {1, 2, 0x20}, {1, 2, 0x20}},
      {kOtherVendor, {0xFF, 2, 0x20}, {0xFF, 2, 0x20}},
  };
  for (const ConversionCase& k : cases) {
    Configuration* configuration = new Configuration;
    configuration->init(k.vendor, 1, 1);
    // Nothing is attached first: the conversion needs only the vendor given to init and this
    // descriptor.
    const IOUSBInterfaceDescriptor descriptor{9, 4, 0, 0, 0, k.from[0], k.from[1], k.from[2], 0};
    UInt8 to[3] = {};
    configuration->convertInterfaceDescriptor(&descriptor, &to[0], &to[1], &to[2]);
    // Compared as vectors so that a failure prints all three values at once.
    EXPECT_EQ(std::vector<UInt8>(to, to + 3), std::vector<UInt8>(k.to, k.to + 3))
        << std::hex << k.vendor << " " << int(k.from[0]) << "/" << int(k.from[1]) << "/"
        << int(k.from[2]);
    configuration->release();
  }
}

TEST(DescriptorModel_Leaves, CopyWhatTheyAreGivenAndRefuseShortDescriptors) {
  // The 9-byte audio form of an endpoint descriptor, whose last two bytes are the refresh and the
  // synch address. The packet size is stored low byte first: 0x20, 0x01 is 0x0120.
  const UInt8 nine[] = {9, 5, 0x82, 0x05, 0x20, 0x01, 1, 3, 0x81};
  auto* endpoint = VelmorUSBAudioEndpoint::withDescriptor(
      reinterpret_cast<const IOUSBEndpointDescriptor*>(nine));
  ASSERT_NE(endpoint, nullptr);
  EXPECT_EQ(endpoint->getMaxPacketSize(), 0x0120);
  EXPECT_EQ(endpoint->getRefresh(), 3);
  EXPECT_EQ(endpoint->getSynchAddress(), 0x81);
  // One byte short of the 7 an endpoint descriptor needs. The object was already filled, so this
  // also shows that a refused attach does not keep the old values.
  const UInt8 six[] = {6, 5, 0x82, 0x05, 0x20, 0x01};
  EXPECT_EQ(endpoint->attach(reinterpret_cast<const IOUSBEndpointDescriptor*>(six)),
            kIOReturnBadArgument);
  EXPECT_EQ(endpoint->getAddress(), 0);  // cleared first
  endpoint->release();
  const UInt8 seven[] = {7, 5, 0x01, 0x09, 0xC0, 0x00, 1};
  endpoint = VelmorUSBAudioEndpoint::withDescriptor(
      reinterpret_cast<const IOUSBEndpointDescriptor*>(seven));
  // The 7-byte form ends before this field, so it reads 0 rather than whatever follows in memory.
  EXPECT_EQ(endpoint->getSynchAddress(), 0);
  endpoint->release();
  EXPECT_EQ(VelmorUSBAudioEndpoint::withDescriptor(nullptr), nullptr);
  // The short companion, 5 bytes of 6, and the short clock source below, 7 of 8, yield no object
  // at all, so there is nothing to release.
  const UInt8 shortCompanion[] = {5, 0x30, 0, 0, 1};
  EXPECT_EQ(
      VelmorUSBAudioEndpointCompanion::withDescriptor(
          reinterpret_cast<const IOUSBSuperSpeedEndpointCompanionDescriptor*>(shortCompanion)),
      nullptr);
  const UInt8 shortClock[] = {7, 0x24, 0x0A, 0x29, 3, 7, 0};
  EXPECT_EQ(VelmorUSBAudioClockSource::withDescriptor(
                reinterpret_cast<const VelmorUSBAudioClockSourceDescriptor*>(shortClock)),
            nullptr);

  VelmorUSBAudioInterface* interface = new VelmorUSBAudioInterface;
  interface->init();
  // A marker value: with no endpoint to report, the call returns false and must leave it as it is.
  UInt8 address = 0x55;
  EXPECT_FALSE(interface->getEndpointAddress(0, &address));
  EXPECT_EQ(address, 0x55);
  // One byte short of the 9 of an interface descriptor.
  const UInt8 shortInterface[] = {8, 4, 1, 0, 0, 1, 2, 0};
  EXPECT_EQ(interface->attach(reinterpret_cast<const IOUSBInterfaceDescriptor*>(shortInterface)),
            kIOReturnBadArgument);
  interface->release();
}

}  // namespace
