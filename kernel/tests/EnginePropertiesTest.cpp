// What the engine publishes for the audio server plug-in: offsets and
// latencies, channel names, the description and the device identifier.
#include <VelmorDeviceIds.h>
#include <libkern/c++/OSDictionary.h>

#include <cstdio>

#include "KextHarness.h"
#include "sim/UsbDeviceProfile.h"

using kext_test::DriverTest;

namespace {

// Plugs simulated USB devices into the test harness and compares what the driver and its engine
// then publish with fixed values. The path is the same throughout: a personality is registered
// where the test needs one, the simulated device is given its answers, and the plug yields the
// driver and engine whose properties are read. Both preparations have to come before the plug,
// because the properties are read straight after it. The parameterised suites take inputs and
// expected values from case structs, so a further situation is usually one more list entry.
struct Offsets {
  // The order matters: offsetsOf() and the expected values fill these by position, so {48, 61, 0,
  // 21} means an input latency of 21.
  long long output, input, outputLatency, inputLatency;
  bool operator==(const Offsets&) const = default;
};
// GoogleTest finds PrintTo by the argument's type and uses it in failure messages; without it a
// mismatch would show as raw bytes.
void PrintTo(const Offsets& o, std::ostream* os) {
  *os << "{" << o.output << ", " << o.input << ", " << o.outputLatency << ", " << o.inputLatency
      << "}";
}

Offsets offsetsOf(IORegistryEntry* engine) {
  return {kext_test::numberProperty(engine, "IOAudioEngineSampleOffset"),
          kext_test::numberProperty(engine, "IOAudioEngineInputSampleOffset"),
          kext_test::numberProperty(engine, "IOAudioEngineOutputSampleLatency"),
          kext_test::numberProperty(engine, "IOAudioEngineInputSampleLatency")};
}

// The device's latency table: count at byte 6, rates from byte 8, then
// the latencies.
sim::Bytes latencyTable(UInt32 rate, UInt32 latency) {
  // The size is exactly one entry: 8 bytes up to the rates, 4 for the rate and 4 for the latency.
  // With a second rate the latencies would start at byte 16, not 12.
  sim::Bytes table(16, 0);
  table[6] = 1;
  for (int i = 0; i < 4; ++i) {
    // Least significant byte first: 48000 is 0xBB80, so bytes 8 to 11 become 80 BB 00 00. The cast
    // keeps the low 8 bits of the shifted value.
    table[8 + i] = static_cast<uint8_t>(rate >> (8 * i));
    table[12 + i] = static_cast<uint8_t>(latency >> (8 * i));
  }
  return table;
}

struct OffsetCase {
  const char* name;
  UInt32 flags;
  // The order counts, because the arrays below run parallel to it: with {44100, 48000}, entry 1 of
  // an array belongs to 48000.
  std::vector<UInt32> sampleRates;
  // Personality arrays by name. Where an offset array is left out, the expected offset follows the
  // rate (48 and 61 at 48000, 45 and 57 at 44100); where a latency array is left out, zero is
  // expected.
  std::vector<std::pair<std::string, std::vector<UInt32>>> arrays;
  Offsets expected;
};
void PrintTo(const OffsetCase& c, std::ostream* os) {
  *os << c.name;
}

class OffsetTest : public DriverTest, public testing::WithParamInterface<OffsetCase> {};

TEST_P(OffsetTest, FollowsTheRateAndThePersonality) {
  const OffsetCase& c = GetParam();
  addPersonality(velmor_ids::kQK10ProductId, c.flags, c.sampleRates, {24}, c.arrays);
  auto simulated = kext_test::makeQK10();
  // False is the output and true the input. These tables are set in every case, yet FromTheArrays
  // still expects 11 and 12; with 0x4000 added, the input becomes 12 + 9 = 21. The differing
  // latencies expose a swapped direction, which would give 12 + 7 = 19.
  simulated->responder().setLatencyTable(false, latencyTable(48000, 7));
  simulated->responder().setLatencyTable(true, latencyTable(48000, 9));
  VelmorUSBAudioEngine3* engine = engineOf(driverOf(plug(simulated)));
  // An ASSERT leaves the test here, so offsetsOf() is not handed a null engine.
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(offsetsOf(engine), c.expected);
}

// The QK10 device reports 48 000 Hz; 0x80 starts the engine there, 0x100
// offers only that rate.
INSTANTIATE_TEST_SUITE_P(
    Rates, OffsetTest,
    testing::Values(OffsetCase{"At48000WithoutArrays", 0x80, {44100, 48000}, {}, {48, 61, 0, 0}},
                    OffsetCase{"At44100", 0, {44100, 48000}, {}, {45, 57, 0, 0}},
                    OffsetCase{"At44100NotListed", 0x80, {48000, 44100}, {}, {48, 61, 0, 0}},
                    OffsetCase{"FromTheArrays",
                               0x80,
                               {44100, 48000},
                               {{"SampleOffsetO", {0, 30}},
                                {"SampleOffsetI", {0, 40}},
                                {"SampleLatencyO", {0, 11}},
                                {"SampleLatencyI", {0, 12}}},
                               {30, 40, 11, 12}},
                    // A zero personality latency stays zero; a non-zero one gets the
                    // device's latency added.
                    OffsetCase{"DeviceLatencyOnlyOnNonZero",
                               0x80 | 0x4000,
                               {44100, 48000},
                               {{"SampleLatencyO", {0, 0}}, {"SampleLatencyI", {0, 12}}},
                               {48, 61, 0, 21}}),
    [](const testing::TestParamInfo<OffsetCase>& info) { return info.param.name; });

TEST_F(DriverTest, AFullSpeedDeviceBehindAHighSpeedHubGetsLargerOffsets) {
  IOUSBHostDevice* hub =
      plug(std::make_shared<sim::SimulatedUsbDevice>(sim::UsbDeviceProfile::hub(2, 0x14200000)));
  ASSERT_NE(hub, nullptr);
  sim::UsbDeviceProfile profile =
      sim::audioClass2Device(sim::AudioClass2Variant::FullSpeed, velmor_ids::kUsbVendorId);
  profile.productID = velmor_ids::kQK20ProductId;
  // One hex digit below the hub's 0x14200000, as a location ID adds a digit for the port at each
  // hub level.
  profile.locationID = 0x14210000;
  auto simulated = std::make_shared<sim::SimulatedUsbDevice>(profile);
  // The clock stands at 48000 and its range runs from 44100 to 48000.
  simulated->responder().setClock(0x29, 48000, {{44100, 48000, 0}});
  simulated->responder().setClockSourceNames({"Internal"});
  IOUSBHostDevice* device = nullptr;
  // The bus is called directly because this device needs the hub as its parent. The result leaves
  // the lambda by reference, and the null it starts from lets the check below catch a failed plug.
  kext_test::runAdvancing([&] { device = bus->plug(simulated, hub); });
  ASSERT_NE(device, nullptr);
  // Having gone round the fixture's plug(), the device is entered in the list by hand, ahead of
  // whatever was recorded earlier.
  plugged.insert(plugged.begin(), device);
  VelmorUSBAudioEngine3* engine = engineOf(driverOf(device));
  ASSERT_NE(engine, nullptr);
  // Against the QK10's 48 and 61 at 48000, the output offset is doubled and the input offset is 80
  // larger. The outer parentheses keep the macro from splitting the braces at their commas.
  EXPECT_EQ(offsetsOf(engine), (Offsets{96, 141, 0, 0}));
}

struct NamesCase {
  const char* name;
  std::vector<std::string> inputNames;
  std::vector<std::string> outputNames;
  // Listed in the order the test looks keys up, inputs before outputs, since the vectors are
  // compared element by element.
  std::vector<std::pair<std::string, std::string>> published;
};
void PrintTo(const NamesCase& c, std::ostream* os) {
  *os << c.name;
}

class ChannelNameTest : public DriverTest, public testing::WithParamInterface<NamesCase> {};

TEST_P(ChannelNameTest, ArePublishedOnlyWhenEveryChannelHasOne) {
  addPersonality(velmor_ids::kQK10ProductId, 0x10, {44100, 48000}, {24});
  auto simulated = kext_test::makeQK10();
  // True selects the input names, false the output names.
  simulated->responder().setChannelNames(true, GetParam().inputNames);
  simulated->responder().setChannelNames(false, GetParam().outputNames);
  VelmorUSBAudioEngine3* engine = engineOf(driverOf(plug(simulated)));
  ASSERT_NE(engine, nullptr);
  OSDictionary* names =
      OSDynamicCast(OSDictionary, engine->getProperty("IOAudioEngineChannelNames"));
  std::vector<std::pair<std::string, std::string>> published;
  // No case expects a third channel; asking for it makes a surplus name show up as a mismatch.
  for (const char* key : {"InputChannel1", "InputChannel2", "InputChannel3", "OutputChannel1",
                          "OutputChannel2", "OutputChannel3"}) {
    OSString* value = names ? OSDynamicCast(OSString, names->getObject(key)) : nullptr;
    if (value) published.emplace_back(key, value->getCStringNoCopy());
  }
  EXPECT_EQ(published, GetParam().published);
  // With no names the property itself has to be absent; an empty dictionary would fail here.
  EXPECT_EQ(names != nullptr, !GetParam().published.empty());
}

// OneInputNameShort shows that the directions are judged separately: the lone "Mic" is not
// published, while both output names are.
INSTANTIATE_TEST_SUITE_P(
    Names, ChannelNameTest,
    testing::Values(NamesCase{"Both",
                              {"Mic", "Line"},
                              {"Left", "Right"},
                              {{"InputChannel1", "Mic"},
                               {"InputChannel2", "Line"},
                               {"OutputChannel1", "Left"},
                               {"OutputChannel2", "Right"}}},
                    NamesCase{"OneInputNameShort",
                              {"Mic"},
                              {"Left", "Right"},
                              {{"OutputChannel1", "Left"}, {"OutputChannel2", "Right"}}},
                    NamesCase{"None", {}, {}, {}}),
    [](const testing::TestParamInfo<NamesCase>& info) { return info.param.name; });

struct IdentifierCase {
  const char* name;
  sim::AudioClass2Variant variant;
  std::string product;
  std::string serial;
  const char* form;  // the expected text after the release number
};
void PrintTo(const IdentifierCase& c, std::ostream* os) {
  *os << c.name;
}

class IdentifierTest : public DriverTest, public testing::WithParamInterface<IdentifierCase> {};

TEST_P(IdentifierTest, NamesTheDeviceInOneOfItsForms) {
  const IdentifierCase& c = GetParam();
  sim::UsbDeviceProfile profile = sim::audioClass2Device(c.variant, velmor_ids::kUsbVendorId);
  profile.productID = velmor_ids::kQK20ProductId;
  profile.product = c.product;
  profile.serialNumber = c.serial;
  // The location forms print this in hex, hence L-14300000 in the expected texts.
  profile.locationID = 0x14300000;
  auto simulated = std::make_shared<sim::SimulatedUsbDevice>(profile);
  simulated->responder().setClock(0x29, 48000, {{44100, 48000, 0}});
  VelmorUSBAudioDevice3* driver = driverOf(plug(simulated));
  ASSERT_NE(driver, nullptr);
  char expected[160];
  // The ids are lower-case hex padded to four digits. With its colons this front part is 22 + 3 *
  // 5 = 37 bytes, the 37 that the length test below counts.
  std::snprintf(expected, sizeof(expected), "VelmorUSBAudioEngine2:%04x:%04x:%04x:%s",
                velmor_ids::kUsbVendorId, velmor_ids::kQK20ProductId, profile.releaseNumber,
                c.form);
  EXPECT_EQ(kext_test::stringProperty(driver, "device UID"), expected);
}

// A serial number takes precedence over the location. The SS suffix belongs to the location form:
// the SuperSpeed case with a serial has none. An empty product becomes six dashes, and non-ASCII
// text passes through unchanged as UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Forms, IdentifierTest,
    testing::Values(
        IdentifierCase{"Serial", sim::AudioClass2Variant::Standard, "QK20", "A1", "QK20:S-A1"},
        IdentifierCase{"SerialAtSuperSpeed", sim::AudioClass2Variant::SuperSpeed, "QK20", "A1",
                       "QK20:S-A1"},
        IdentifierCase{"LocationAtHighSpeed", sim::AudioClass2Variant::Standard, "QK20", "",
                       "QK20:L-14300000"},
        IdentifierCase{"LocationAtSuperSpeed", sim::AudioClass2Variant::SuperSpeed, "QK20", "",
                       "QK20:L-14300000:SS"},
        IdentifierCase{"NoProduct", sim::AudioClass2Variant::Standard, "", "", "------:L-14300000"},
        IdentifierCase{"UTF8", sim::AudioClass2Variant::Standard, "Qu\u00e9 \U0001F3B5", "\u00c5",
                       "Qu\u00e9 \U0001F3B5:S-\u00c5"}),
    [](const testing::TestParamInfo<IdentifierCase>& info) { return info.param.name; });

// The limit counts bytes of UTF-8, not characters. The full text would be 670 bytes, so the serial
// number is what gets cut.
TEST_F(DriverTest, TheIdentifierStopsAt511CharactersOnAWholeCharacter) {
  sim::UsbDeviceProfile profile =
      sim::audioClass2Device(sim::AudioClass2Variant::Standard, velmor_ids::kUsbVendorId);
  profile.productID = velmor_ids::kQK20ProductId;
  // 126 units, the most a string descriptor holds, of two-byte and
  // three-byte characters: 37 + 252 + 3 + 378 bytes in all.
  profile.product.clear();
  profile.serialNumber.clear();
  // A descriptor's length byte reaches 255 at most and two bytes are header, which leaves room for
  // 126 UTF-16 units. Both characters used here take one unit each.
  for (int i = 0; i < 126; ++i) profile.product += "\u00e9";
  for (int i = 0; i < 126; ++i) profile.serialNumber += "\u20ac";
  auto simulated = std::make_shared<sim::SimulatedUsbDevice>(profile);
  simulated->responder().setClock(0x29, 48000, {{44100, 48000, 0}});
  VelmorUSBAudioDevice3* driver = driverOf(plug(simulated));
  ASSERT_NE(driver, nullptr);
  const std::string uid = kext_test::stringProperty(driver, "device UID");
  // 511 bytes hold 37 + 252 + 3 and 73 whole euro signs of 3 bytes (219).
  EXPECT_EQ(uid.size(), 37u + 252u + 3u + 219u);
  std::string serialPart;
  for (int i = 0; i < 73; ++i) serialPart += "\u20ac";
  // Comparing the tail shows that the cut text still ends in complete euro signs, which the length
  // alone would not.
  EXPECT_EQ(uid.substr(uid.size() - serialPart.size()), serialPart);
  // The description holds the product string alone, all 252 bytes of it.
  EXPECT_EQ(kext_test::stringProperty(engineOf(driver), "IOAudioEngineDescription"),
            profile.product);
}

struct DescriptionCase {
  const char* name;
  UInt32 flags;
  std::string product;
  const char* description;  // null: not published
};
void PrintTo(const DescriptionCase& c, std::ostream* os) {
  *os << c.name;
}

class DescriptionTest : public DriverTest, public testing::WithParamInterface<DescriptionCase> {
 protected:
  // Set in the constructor so that it is in force before the test body plugs the device and
  // streams are made.
  DescriptionTest() { recordStreams = true; }
};

TEST_P(DescriptionTest, IsTheProductStringUnlessShortNamesAreAsked) {
  const DescriptionCase& c = GetParam();
  addPersonality(velmor_ids::kQK10ProductId, c.flags, {44100, 48000}, {24});
  // The profile is built here, not taken from makeQK10(), because the product string has to be
  // changed before the device is created.
  sim::UsbDeviceProfile profile =
      sim::audioClass1Device(sim::AudioClass1Variant::Standard, velmor_ids::kUsbVendorId);
  profile.productID = velmor_ids::kQK10ProductId;
  profile.product = c.product;
  VelmorUSBAudioEngine3* engine =
      engineOf(driverOf(plug(std::make_shared<sim::SimulatedUsbDevice>(profile))));
  ASSERT_NE(engine, nullptr);
  // Compares presence in both directions, so a null expectation fails if any description is
  // published.
  EXPECT_EQ(engine->getProperty("IOAudioEngineDescription") != nullptr, c.description != nullptr);
  if (c.description) {
    EXPECT_EQ(kext_test::stringProperty(engine, "IOAudioEngineDescription"), c.description);
  }
  // The streams are named by the description.
  const std::string init = std::string("out1:init 1 1 ") + (c.description ? c.description : "-");
  // Exactly one such event may exist. Without a description the stream is expected to record a
  // dash, as in "out1:init 1 1 -" for ShortNames.
  EXPECT_EQ(RecordingStream::count(init), 1u) << init;
}

// An empty product string falls back to a fixed text, whereas flag 0x200 leaves the property out
// even though the device has a product string.
INSTANTIATE_TEST_SUITE_P(
    Flags, DescriptionTest,
    testing::Values(DescriptionCase{"Product", 0, "Velmor TK10", "Velmor TK10"},
                    DescriptionCase{"NoProduct", 0, "", "Velmor Quenhardt USB Audio"},
                    DescriptionCase{"ShortNames", 0x200, "Velmor TK10", nullptr}),
    [](const testing::TestParamInfo<DescriptionCase>& info) { return info.param.name; });

}  // namespace
