// The simulated USB MIDI driver: which devices it publishes, under which
// unique ids and properties, when, and how it moves bytes between the Core
// MIDI endpoints and each port's device side.

#include <MakerConfig.h>

#include "MidiTestSupport.h"
#include "sim/DeviceModels.h"
#include "sim/MixerUsbProfiles.h"
#include "sim/UsbMidiDriver.h"

namespace {

using namespace simtest;
namespace clk = platform::clock;

// Virtual time counts in nanoseconds, so this is one millisecond.
constexpr uint64_t kMs = 1'000'000;
// The low bits are zero, leaving room for the model and port parts that are or-ed in to form
// unique ids.
constexpr uint32_t kLocation = 0x14200000;

struct UsbMidiDriverTest : VirtualTimeAndRoot {
  std::shared_ptr<RecordingSide> port0 = std::make_shared<RecordingSide>();
  std::shared_ptr<RecordingSide> port1 = std::make_shared<RecordingSide>();

  void SetUp() override {
    VirtualTimeAndRoot::SetUp();
    // The order of the list matters. A model's position plus one goes into bits 8 and up of its
    // ids: QK10 at position 1 gives 0x200, and QK20 at position 2 gives 0x300.
    start(R"({"bulkModels": ["TK10", "QK10", "QK20"]})");
  }

  static sim::UsbDeviceProfile qk20() {
    sim::UsbDeviceProfile profile = sim::qk20UsbProfile();
    profile.locationID = kLocation;
    return profile;
  }
};

TEST_F(UsbMidiDriverTest, PublishesTheDeviceUnderItsLocationAndModelPosition) {
  sim::UsbMidiDriver driver;
  sim::UsbDeviceProfile profile = qk20();
  profile.releaseNumber = 0x0230;
  profile.speed = 3;
  profile.serialNumber = "QK20-0042";
  ASSERT_TRUE(driver.deviceArrived(profile, {port0, port1}));

  // QK20 stands at position 2 of the model list.
  constexpr MIDIUniqueID kDevice = kLocation | 0x300;
  // Starts as a value that no expected object has, so a lookup that leaves it unwritten is
  // noticed.
  MIDIObjectType type = kMIDIObjectType_Other;
  const MIDIObjectRef device = findID(kDevice, &type);
  ASSERT_NE(device, 0u);
  EXPECT_EQ(type, kMIDIObjectType_Device);
  EXPECT_EQ(device, driver.publishedDevice(kLocation));
  EXPECT_EQ(integerProperty(device, CFSTR("USBLocationID")), static_cast<SInt32>(kLocation));
  // The vendor id fills the upper 16 bits and the product id the lower 16. The property is a
  // signed integer, so it is cast before comparing.
  EXPECT_EQ(static_cast<uint32_t>(integerProperty(device, CFSTR("USBVendorProduct"))),
            (uint32_t{model_config::kUsbVendorId} << 16) | sim::qk20UsbProfile().productID);
  EXPECT_EQ(integerProperty(device, CFSTR("USBbcdDevice")), 0x0230);
  EXPECT_EQ(integerProperty(device, CFSTR("USBDeviceSpeed")), 3);
  EXPECT_EQ(integerProperty(device, CFSTR("BulkPorts")), 2);
  EXPECT_EQ(stringProperty(device, CFSTR("SerialNumber")), "QK20-0042");
  EXPECT_EQ(stringProperty(device, kMIDIPropertyModel), "QK20");

  struct Endpoint {
    MIDIUniqueID id;
    MIDIObjectType type;
  };
  // Each port takes the next value of the second-lowest hex digit, starting from 1. The lowest
  // digit is 0 for the entity, 1 for the source and 2 for the destination, so the second port's
  // destination ends in 0x22.
  for (const Endpoint& e : {Endpoint{kDevice | 0x10, kMIDIObjectType_Entity},
                            {kDevice | 0x11, kMIDIObjectType_Source},
                            {kDevice | 0x12, kMIDIObjectType_Destination},
                            {kDevice | 0x20, kMIDIObjectType_Entity},
                            {kDevice | 0x21, kMIDIObjectType_Source},
                            {kDevice | 0x22, kMIDIObjectType_Destination}}) {
    EXPECT_NE(findID(e.id, &type), 0u) << std::hex << e.id;
    EXPECT_EQ(type, e.type) << std::hex << e.id;
  }
  EXPECT_EQ(findID(kDevice | 0x30), 0u);
}

TEST_F(UsbMidiDriverTest, TheModelListPositionGivesTheIdsSecondByte) {
  struct Case {
    const char* model;
    sim::UsbDeviceProfile (*profile)();
    MIDIUniqueID low;
  };
  for (const Case& c :
       {Case{"QK10", sim::qk10UsbProfile, 0x200}, {"QK20", sim::qk20UsbProfile, 0x300}}) {
    // Each case gets its own driver, because a driver refuses a second device at a location
    // already in use.
    sim::UsbMidiDriver driver;
    sim::UsbDeviceProfile profile = c.profile();
    profile.locationID = kLocation;
    ASSERT_TRUE(driver.deviceArrived(profile, {port0}));
    EXPECT_NE(findID(kLocation | c.low), 0u) << c.model;
  }
}

TEST_F(UsbMidiDriverTest, ADeviceOfAModelNotListedIsNotPublished) {
  // Replaces the list from SetUp with one that lacks QK20.
  start(R"({"bulkModels": ["QK10"]})");
  sim::UsbMidiDriver driver;
  EXPECT_FALSE(driver.deviceArrived(qk20(), {port0}));
  EXPECT_EQ(MIDIGetNumberOfDevices(), 0u);
}

TEST_F(UsbMidiDriverTest, WithoutTheModelListNothingIsPublished) {
  // SetUp has already written the list, so its preferences file is deleted before the driver is
  // created.
  std::filesystem::remove(platform::hostPath(
      "/Library/Preferences/" + std::string(sim::UsbMidiDriver::kPreferencesDomain) + ".plist"));
  sim::UsbMidiDriver driver;
  EXPECT_FALSE(driver.deviceArrived(qk20(), {port0}));
  EXPECT_EQ(MIDIGetNumberOfDevices(), 0u);
}

TEST_F(UsbMidiDriverTest, ADeviceWithoutSerialNumberHasNoSerialNumberProperty) {
  sim::UsbMidiDriver driver;
  sim::UsbDeviceProfile profile = qk20();
  profile.serialNumber.clear();
  ASSERT_TRUE(driver.deviceArrived(profile, {port0}));
  SInt32 unused = 0;
  CFStringRef serial = nullptr;
  EXPECT_EQ(MIDIObjectGetStringProperty(findID(kLocation | 0x300), CFSTR("SerialNumber"), &serial),
            kMIDIUnknownProperty);
  // A second property is read successfully to show that the device exists and that just the serial
  // number is missing.
  EXPECT_EQ(
      MIDIObjectGetIntegerProperty(findID(kLocation | 0x300), CFSTR("USBLocationID"), &unused),
      noErr);
}

TEST_F(UsbMidiDriverTest, RefusesMorePortsThanEntityIdsHold) {
  sim::UsbMidiDriver driver;
  // A port's number must fit in one hex digit that starts at 1, so 15 is the limit. A 16th port
  // would need 0x100 and run into the model part of the id.
  std::vector<std::shared_ptr<sim::MidiDeviceSide>> ports(16, port0);
  EXPECT_FALSE(driver.deviceArrived(qk20(), ports));
  ports.resize(15);
  // Succeeding at the same location shows that the refused attempt left nothing behind. The 15th
  // port's destination then ends in 0xF2.
  EXPECT_TRUE(driver.deviceArrived(qk20(), ports));
  EXPECT_NE(findID(kLocation | 0x300 | 0xF2), 0u);
}

TEST_F(UsbMidiDriverTest, ASecondDeviceAtOneLocationIsRefused) {
  sim::UsbMidiDriver driver;
  ASSERT_TRUE(driver.deviceArrived(qk20(), {port0}));
  EXPECT_FALSE(driver.deviceArrived(qk20(), {port1}));
  EXPECT_EQ(MIDIGetNumberOfDevices(), 1u);
}

TEST_F(UsbMidiDriverTest, DepartureRemovesTheDeviceAndDetachesItsPorts) {
  sim::UsbMidiDriver driver;
  ASSERT_TRUE(driver.deviceArrived(qk20(), {port0}));
  driver.deviceLeft(kLocation);
  EXPECT_EQ(findID(kLocation | 0x300), 0u);
  EXPECT_EQ(findID(kLocation | 0x311), 0u);
  EXPECT_EQ(MIDIGetNumberOfDevices(), 0u);
  // The fixture still holds the port after the driver has let it go, and its answer now has
  // nowhere to go, so it returns false.
  EXPECT_FALSE(port0->answer({0xF8}));
}

TEST_F(UsbMidiDriverTest, PublicationWaitsForThePublishDelay) {
  sim::UsbMidiDriver driver;
  // The delay is set before the device arrives. Arrival is accepted at once, but the ids appear
  // only when the full 3000 ms have passed: not at 2999, and one millisecond later they do.
  driver.setPublishDelay(3000 * kMs);
  ASSERT_TRUE(driver.deviceArrived(qk20(), {port0}));
  clk::advance(2999 * kMs);
  EXPECT_EQ(findID(kLocation | 0x300), 0u);
  clk::advance(1 * kMs);
  EXPECT_NE(findID(kLocation | 0x300), 0u);
}

TEST_F(UsbMidiDriverTest, ADeviceThatLeavesBeforeItsDelayIsNeverPublished) {
  sim::UsbMidiDriver driver;
  driver.setPublishDelay(1000 * kMs);
  ASSERT_TRUE(driver.deviceArrived(qk20(), {port0}));
  clk::advance(500 * kMs);
  driver.deviceLeft(kLocation);
  // Brings the clock to 1500 ms after arrival, well past the delay, so a publication still pending
  // would have happened by now.
  clk::advance(1000 * kMs);
  EXPECT_EQ(MIDIGetNumberOfDevices(), 0u);
}

TEST_F(UsbMidiDriverTest, WhatTheHostSendsReachesThePortInUsbPieces) {
  sim::UsbMidiDriver driver;
  ASSERT_TRUE(driver.deviceArrived(qk20(), {port0, port1}));
  MidiClient client;
  Bytes message(600);
  // The mask keeps the values below 0x80, the range of MIDI data bytes.
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<uint8_t>(i & 0x7F);
  // 0x322 is QK20's model part, the second port and its destination, so the bytes must reach port1
  // and leave port0 empty.
  ASSERT_EQ(client.send(kLocation | 0x322, message), noErr);
  const std::vector<Bytes> pieces = port1->pieces();
  // Pieces hold at most 256 bytes, so 600 bytes arrive as 256, 256 and 88.
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0], Bytes(message.begin(), message.begin() + 256));
  EXPECT_EQ(pieces[1], Bytes(message.begin() + 256, message.begin() + 512));
  EXPECT_EQ(pieces[2], Bytes(message.begin() + 512, message.end()));
  EXPECT_TRUE(port0->pieces().empty());
}

TEST_F(UsbMidiDriverTest, EachAnswerOfThePortIsOnePacketListAtItsSource) {
  sim::UsbMidiDriver driver;
  ASSERT_TRUE(driver.deviceArrived(qk20(), {port0}));
  MidiClient client;
  ASSERT_EQ(client.listen(kLocation | 0x311), noErr);
  Bytes reply(2048, 0x11);
  ASSERT_TRUE(port0->answer(reply));
  ASSERT_TRUE(port0->answer({0xF0, 0xF7}));
  settle();
  const std::vector<std::vector<Bytes>> lists = client.lists();
  ASSERT_EQ(lists.size(), 2u);
  // 2048 bytes make eight packets of 256 within one list. The two-byte answer forms a list of its
  // own and isn't appended to the first.
  EXPECT_EQ(lists[0], std::vector<Bytes>(8, Bytes(256, 0x11)));
  EXPECT_EQ(lists[1], (std::vector<Bytes>{{0xF0, 0xF7}}));
}

TEST(DeviceModels, EveryModelHasItsOwnVendorAndProduct) {
  std::set<std::pair<uint16_t, uint16_t>> seen;
  for (const sim::DeviceModel& model : sim::deviceModels()) {
    const sim::UsbDeviceProfile profile = model.usbProfile();
    // Inserting reports false when the pair is already in the set, so a duplicate fails under the
    // name of the later model.
    EXPECT_TRUE(seen.insert({profile.vendorID, profile.productID}).second) << model.name;
    EXPECT_EQ(profile.vendorID, model_config::kUsbVendorId) << model.name;
  }
}

TEST(DeviceModels, AMixersProductNameIsItsModelName) {
  for (const char* name : {"QK10", "QK20"}) {
    const sim::DeviceModel* model = sim::findDeviceModel(name);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->usbProfile().product, name);
    EXPECT_FALSE(model->midiPorts(model->usbProfile()).empty());
  }
  // An unknown name gives null, so callers have to check before using the model.
  EXPECT_EQ(sim::findDeviceModel("QK30"), nullptr);
}

}  // namespace
