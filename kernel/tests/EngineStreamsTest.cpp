// The engine's streams, formats and rates as the device's descriptors and
// personality give them, through the real device and engine: with the
// driver's own streams where a test reads what they publish, with recording
// streams where it reads what the engine handed them (start channels, which
// the driver's streams do not keep) or scripts them.
#include <IOKit/IOCatalogue.h>
#include <IOKit/IOLib.h>
#include <PlatformClock/PlatformClock.h>
#include <VelmorDeviceIds.h>
#include <libkern/c++/OSNumber.h>

#include "KextHarness.h"
#include "VelmorUSBAudioStream3.h"

using kext_test::DriverTest;

namespace {

struct FormatSeen {
  UInt32 bitDepth;
  UInt32 rate;
  UInt32 driverTag;
  bool operator==(const FormatSeen&) const = default;
};
void PrintTo(const FormatSeen& f, std::ostream* os) {
  *os << "{" << f.bitDepth << " bits, " << f.rate << " Hz, tag 0x" << std::hex << f.driverTag
      << std::dec << "}";
}

RecordingStream* streamNamed(const std::string& label) {
  for (RecordingStream* stream : RecordingStream::streams()) {
    if (stream->label() == label) return stream;
  }
  return nullptr;
}

// The driver's own streams publish their formats: each one's bit depth and
// width, its minimum rate and its driver tag.
struct PublishedFormat {
  UInt32 bitDepth;
  UInt32 bitWidth;
  UInt32 rate;
  UInt32 driverTag;
};
UInt32 numberIn(OSDictionary* dictionary, const char* key) {
  auto* number = dictionary ? OSDynamicCast(OSNumber, dictionary->getObject(key)) : nullptr;
  return number ? number->unsigned32BitValue() : 0;
}
std::vector<PublishedFormat> publishedFormats(OSArray* streams) {
  auto* stream = streams ? static_cast<IOService*>(streams->getObject(0)) : nullptr;
  auto* formats = stream
                      ? OSDynamicCast(OSArray, stream->getProperty("IOAudioStreamAvailableFormats"))
                      : nullptr;
  std::vector<PublishedFormat> found;
  for (unsigned int i = 0; formats && i < formats->getCount(); ++i) {
    auto* format = OSDynamicCast(OSDictionary, formats->getObject(i));
    found.push_back(
        {numberIn(format, "IOAudioStreamBitDepth"), numberIn(format, "IOAudioStreamBitWidth"),
         numberIn(OSDynamicCast(OSDictionary, format->getObject("IOAudioStreamMinimumSampleRate")),
                  "IOAudioSampleRateWholeNumber"),
         numberIn(format, "IOAudioStreamDriverTag")});
  }
  return found;
}

// The formats the engine's first stream of a direction publishes.
std::vector<FormatSeen> formatsOf(OSArray* streams) {
  std::vector<FormatSeen> seen;
  for (const PublishedFormat& f : publishedFormats(streams)) {
    seen.push_back({f.bitDepth, f.rate, f.driverTag});
  }
  return seen;
}

class EngineStreamsTest : public DriverTest {
 protected:
  VelmorUSBAudioEngine3* plugQK10(
      UInt32 flags, const std::vector<UInt32>& bits = {24},
      sim::AudioClass1Variant variant = sim::AudioClass1Variant::Standard) {
    addPersonality(velmor_ids::kQK10ProductId, flags, {44100, 48000}, bits);
    simulated = kext_test::makeQK10(variant);
    IOUSBHostDevice* device = plug(simulated);
    driver = device ? driverOf(device) : nullptr;
    return engineOf(driver);
  }

  std::shared_ptr<sim::SimulatedUsbDevice> simulated;
  VelmorUSBAudioDevice3* driver = nullptr;
};

struct AudioClass1Case {
  const char* name;
  UInt32 flags;
  std::vector<FormatSeen> outputFormats;
  UInt32 startRate;
};
void PrintTo(const AudioClass1Case& c, std::ostream* os) {
  *os << c.name;
}

class AudioClass1Test : public EngineStreamsTest,
                        public testing::WithParamInterface<AudioClass1Case> {};

TEST_P(AudioClass1Test, OffersTheListedResolutionAtTheListedRates) {
  const AudioClass1Case& c = GetParam();
  VelmorUSBAudioEngine3* engine = plugQK10(c.flags);
  ASSERT_NE(engine, nullptr);
  // Interface 1 alternate setting 1 is 16-bit: only alternate setting 2
  // gives formats.
  EXPECT_EQ(formatsOf(engine->getOutputStreams()), c.outputFormats);
  EXPECT_EQ(engine->getSampleRate()->whole, c.startRate);
  EXPECT_EQ(kext_test::numberProperty(engine, "IOAudioEngineNumSampleFramesPerBuffer"),
            VelmorUSBAudioEngine3::calcNumOfSamplesInBuffer(c.startRate));
  OSDictionary* rate = OSDynamicCast(OSDictionary, engine->getProperty("IOAudioSampleRate"));
  ASSERT_NE(rate, nullptr);
  EXPECT_EQ(OSDynamicCast(OSNumber, rate->getObject("IOAudioSampleRateWholeNumber"))
                ->unsigned32BitValue(),
            c.startRate);
  // One stream per direction.
  EXPECT_EQ(engine->getInputStreams()->getCount(), 1u);
  EXPECT_EQ(engine->getOutputStreams()->getCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, AudioClass1Test,
    testing::Values(AudioClass1Case{"Plain", 0, {{24, 44100, 0x0201}, {24, 48000, 0x0201}}, 44100},
                    AudioClass1Case{
                        "DeviceRate", 0x80, {{24, 44100, 0x0201}, {24, 48000, 0x0201}}, 48000},
                    AudioClass1Case{"DeviceRateOnly", 0x100, {{24, 48000, 0x0201}}, 48000}),
    [](const testing::TestParamInfo<AudioClass1Case>& info) { return info.param.name; });

struct RefusedCase {
  const char* name;
  sim::AudioClass1Variant variant;
  std::vector<UInt32> bits;
  bool makesOutput;
};
void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

// The recording streams tell which streams were made on the way.
class RefusedDeviceTest : public EngineStreamsTest,
                          public testing::WithParamInterface<RefusedCase> {
 protected:
  RefusedDeviceTest() { recordStreams = true; }
};

TEST_P(RefusedDeviceTest, StartsNoDeviceAndLeavesNoStream) {
  RecordingStream::clearEvents();
  EXPECT_EQ(plugQK10(0, GetParam().bits, GetParam().variant), nullptr);
  EXPECT_EQ(driver, nullptr);
  EXPECT_EQ(RecordingStream::liveStreams(), 0);
  // An input stream is never made; an output stream only while its
  // interface was walked.
  for (const std::string& event : RecordingStream::events()) {
    EXPECT_TRUE(GetParam().makesOutput && event.rfind("out", 0) == 0) << event;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, RefusedDeviceTest,
    testing::Values(RefusedCase{"AllMono", sim::AudioClass1Variant::AllMono, {16, 24}, false},
                    RefusedCase{"OutputOnly", sim::AudioClass1Variant::OutputOnly, {16, 24}, true}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// The QK10 with the subframe size of its playback interface's 24-bit format
// descriptor replaced; its first 24-bit one, before the recording interface.
std::shared_ptr<sim::SimulatedUsbDevice> qk10With24BitSubframe(UInt8 subframe) {
  sim::UsbDeviceProfile profile =
      sim::audioClass1Device(sim::AudioClass1Variant::Standard, velmor_ids::kUsbVendorId);
  profile.productID = velmor_ids::kQK10ProductId;
  for (sim::Bytes& bytes : profile.configurations) {
    for (size_t at = 0; at + 7 <= bytes.size() && bytes[at] != 0; at += bytes[at]) {
      const bool formatTypeI = bytes[at + 1] == 0x24 && bytes[at + 2] == 2 && bytes[at + 3] == 1;
      if (formatTypeI && bytes[at + 6] == 24) {
        bytes[at + 5] = subframe;
        break;
      }
    }
  }
  auto device = std::make_shared<sim::SimulatedUsbDevice>(profile);
  device->responder().setSampleRate(48000);
  return device;
}

class SubframeSizeTest : public DriverTest, public testing::WithParamInterface<UInt8> {};

// A container that is no whole sample of at most 32 bits gives no format: a
// bit width cut to 8 bits would be 0 or less than the samples it holds.
TEST_P(SubframeSizeTest, AContainerBeyondFourBytesGivesNoFormat) {
  addPersonality(velmor_ids::kQK10ProductId, 0, {44100, 48000}, {16, 24});
  IOUSBHostDevice* device = plug(qk10With24BitSubframe(GetParam()));
  VelmorUSBAudioEngine3* engine = engineOf(device ? driverOf(device) : nullptr);
  ASSERT_NE(engine, nullptr);
  const std::vector<PublishedFormat> formats = publishedFormats(engine->getOutputStreams());
  ASSERT_FALSE(formats.empty());
  // The 16-bit setting alone is left to the playback stream.
  for (const PublishedFormat& f : formats) {
    EXPECT_EQ(f.bitDepth, 16u);
    EXPECT_EQ(f.bitWidth, 16u);
    EXPECT_NE(f.rate, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SubframeSizeTest, testing::Values(5, 32, 33, 255));

// The recording streams can be made on an interface another stream holds.
class SecondEngineTest : public EngineStreamsTest {
 protected:
  SecondEngineTest() { recordStreams = true; }
};

TEST_F(SecondEngineTest, OnAnOutputOnlyPersonalityAnswersNoDevice) {
  ASSERT_NE(plugQK10(0, {16, 24}), nullptr);
  OSArray* bits = kext_test::numberArray({16});
  driver->setProperty("BitResolutions", bits);
  bits->release();
  auto* engine = static_cast<VelmorUSBAudioEngine3*>(
      static_cast<IOService*>(OSMetaClass::allocClassWithName("VelmorUSBAudioEngine3")));
  ASSERT_NE(engine, nullptr);
  ASSERT_TRUE(engine->init());
  ASSERT_TRUE(engine->attach(driver));
  EXPECT_EQ(engine->createAudioStreams(driver), kIOReturnNoDevice);
  engine->terminate();
  engine->release();
}

struct OwnDefaultCase {
  const char* name;
  UInt32 refused;           // alternate settings no stream can select
  std::string outputStart;  // the format the engine starts the output on
  std::string inputSaved;   // the input's default; empty: none
};

class OwnDefaultTest : public EngineStreamsTest,
                       public testing::WithParamInterface<OwnDefaultCase> {
 protected:
  OwnDefaultTest() { recordStreams = true; }
};

// With formats per alternate setting the input's default is a setting of
// its own interface it can select, never the output's.
TEST_P(OwnDefaultTest, EachStreamsDefaultIsASettingOfItsOwnInterface) {
  const OwnDefaultCase& c = GetParam();
  RecordingStream::script().refusedAlternateSettings = c.refused;
  ASSERT_NE(plugQK10(0x20, {16, 24}), nullptr);
  std::vector<std::string> saved;
  bool outputStarted = false;
  for (const std::string& event : RecordingStream::events()) {
    if (event.rfind("in1:savedFormat ", 0) == 0) saved.push_back(event);
    outputStarted |= event.rfind("out1:formatChange " + c.outputStart + " ", 0) == 0;
  }
  EXPECT_TRUE(outputStarted);
  EXPECT_EQ(saved, c.inputSaved.empty()
                       ? std::vector<std::string>{}
                       : std::vector<std::string>{"in1:savedFormat 0x" + c.inputSaved});
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnDefaultTest,
                         testing::Values(
                             // Output 16-bit on its first setting, input 24-bit (tag 0x0102).
                             OwnDefaultCase{"FirstSettingsSelectable", 0, "257", "258"},
                             // Neither first setting: the output starts on its second; the
                             // input has no setting it can select.
                             OwnDefaultCase{"FirstSettingsRefused", 1u << 1, "513", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineStreamsTest, RingSizesHoldFourTenthsOfASecond) {
  for (auto [rate, frames] :
       {std::pair<UInt32, UInt32>{48000, 19200}, {44100, 17640}, {96000, 38400}, {22050, 8800}}) {
    EXPECT_EQ(VelmorUSBAudioEngine3::calcNumOfSamplesInBuffer(rate), frames) << rate;
  }
}

TEST_F(EngineStreamsTest, ARateDictionaryReadsBackAndMissingEntriesReadZero) {
  VelmorUSBAudioEngine3* engine = plugQK10(0);
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->createSampleRateFromDictionary(nullptr, nullptr), nullptr);
  OSDictionary* dictionary = OSDictionary::withCapacity(2);
  OSNumber* whole = OSNumber::withNumber(96000, 32);
  dictionary->setObject("IOAudioSampleRateWholeNumber", whole);
  whole->release();
  IOAudioSampleRate given{1, 1};
  EXPECT_EQ(engine->createSampleRateFromDictionary(dictionary, &given), &given);
  EXPECT_EQ(given.whole, 96000u);
  EXPECT_EQ(given.fraction, 0u) << "no fraction entry";
  IOAudioSampleRate* own = engine->createSampleRateFromDictionary(dictionary, nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->whole, 96000u);
  IOFree(own, sizeof(*own));
  dictionary->release();
}

class AudioClass2Test : public DriverTest {
 protected:
  VelmorUSBAudioEngine3* plugQK20(UInt32 flags, std::vector<sim::ClockRange> ranges) {
    addPersonality(velmor_ids::kQK20ProductId, flags, {44100, 48000, 96000}, {16, 24});
    simulated = kext_test::makeQK20();
    simulated->responder().setClock(0x29, 48000, ranges);
    IOUSBHostDevice* device = plug(simulated);
    driver = device ? driverOf(device) : nullptr;
    return engineOf(driver);
  }

  std::shared_ptr<sim::SimulatedUsbDevice> simulated;
  VelmorUSBAudioDevice3* driver = nullptr;
};

TEST_F(AudioClass2Test, TheClockRangeDecidesTheRatesAndTheDeviceRateStarts) {
  VelmorUSBAudioEngine3* engine = plugQK20(0, {{44100, 48000, 0}});
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(
      formatsOf(engine->getOutputStreams()),
      (std::vector<FormatSeen>{
          {24, 44100, 0x0101}, {24, 48000, 0x0101}, {16, 44100, 0x0201}, {16, 48000, 0x0201}}));
  EXPECT_EQ(formatsOf(engine->getInputStreams()),
            (std::vector<FormatSeen>{{24, 44100, 0x0102}, {24, 48000, 0x0102}}));
  EXPECT_EQ(engine->getSampleRate()->whole, 48000u);
  EXPECT_EQ(kext_test::numberProperty(engine, "IOAudioEngineNumSampleFramesPerBuffer"), 19200);
  auto* output = static_cast<VelmorUSBAudioStream3*>(engine->getOutputStreams()->getObject(0));
  EXPECT_EQ(output->getSizeOfSampleBuffer(), 19200u * 2 * 16 / 8);
}

// What the engine hands its streams, which the driver's own do not keep.
class HandedToStreamsTest : public DriverTest, public testing::WithParamInterface<bool> {
 protected:
  HandedToStreamsTest() { recordStreams = true; }
};

TEST_P(HandedToStreamsTest, EachDirectionsFirstStreamStartsAtChannelOne) {
  addPersonality(GetParam() ? velmor_ids::kQK20ProductId : velmor_ids::kQK10ProductId, 0,
                 {44100, 48000}, {16, 24});
  IOUSBHostDevice* device = plug(GetParam() ? kext_test::makeQK20() : kext_test::makeQK10());
  ASSERT_NE(engineOf(device ? driverOf(device) : nullptr), nullptr);
  // The second alternate setting's channels come after the first's; the
  // first stream of each direction starts at channel 1.
  ASSERT_NE(streamNamed("in1"), nullptr);
  ASSERT_NE(streamNamed("out1"), nullptr);
  EXPECT_EQ(streamNamed("in1")->startChannel(), 1u);
  EXPECT_EQ(streamNamed("out1")->startChannel(), 1u);
  EXPECT_EQ(RecordingStream::liveStreams(), 2);
}

INSTANTIATE_TEST_SUITE_P(Devices, HandedToStreamsTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("AudioClass2")
                                             : std::string("AudioClass1");
                         });

// The recording streams script the valid alternate setting.
class ValidAlternateSettingTest : public AudioClass2Test {
 protected:
  ValidAlternateSettingTest() { recordStreams = true; }
};

TEST_F(ValidAlternateSettingTest, PerAlternateSettingFormatsStartOnIt) {
  RecordingStream::script().validAlternateSetting = 2;
  VelmorUSBAudioEngine3* engine = plugQK20(0x20, {{44100, 48000, 0}, {88200, 96000, 0}});
  ASSERT_NE(engine, nullptr);
  // No formats are listed; the default is alternate setting 2 at the
  // device's rate, which the first output stream is given.
  ASSERT_NE(streamNamed("out1"), nullptr);
  EXPECT_TRUE(streamNamed("out1")->availableFormats().empty());
  const std::vector<std::string> events = RecordingStream::events();
  auto has = [&](const std::string& event) {
    return std::find(events.begin(), events.end(), event) != events.end();
  };
  EXPECT_TRUE(has("out1:interface 1"));
  EXPECT_TRUE(has("out1:alternate 2"));
  EXPECT_TRUE(has("out1:formatChange 513 48000 19200"));
  // The input's default is a setting of its own interface, not the output's.
  EXPECT_TRUE(has("in1:alternate 1"));
  EXPECT_FALSE(has("in1:alternate 2"));
  EXPECT_EQ(engine->getSampleRate()->whole, 48000u);
  // While the streams are made, asked until the device answered; then the
  // answer serves every stream.
  size_t asked = 0;
  for (const std::string& event : events) {
    if (event.find(":getValid") != std::string::npos) ++asked;
    if (event == "in1:setFormat 0") break;  // the last stream made
  }
  EXPECT_EQ(asked, 1u);
}

}  // namespace
