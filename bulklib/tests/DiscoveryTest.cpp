// Discovery: which devices GetDevs lists, the records it hands out, the
// identifier it rebuilds to find the Core Audio device, and its retries.

#include <IOKit/usb/IOUSBHostDevice.h>
#include <ModelGroups.h>

#include <cstdlib>
#include <cstring>

#include "BulkTestRig.h"
#include "HandMadeMidiDevice.h"
#include "VirtualTime.h"

namespace bulktest {
namespace {

constexpr uint16_t kQK10 = 0x0101;
constexpr uint16_t kQK20 = 0x0102;
// An interface the identifier groups give ":ASIO".
constexpr uint16_t kAsioModel = vqusbaudio::kStreamVoiceAuxModelIDs[0];
// Gets ":ASIO" only from release number 0x0230 on, so the cases below try 0x0229 and 0x0230.
constexpr uint16_t kFirmwareModel = bulklib::kAsioUIDFirmwareModelIDs[0];
// In none of the identifier groups.
constexpr uint16_t kOtherProduct = velmor_ids::kTK3ProductId;

class DiscoveryTest : public BulkTest {
 protected:
  // The one listed device's record; fails the test when not exactly one.
  tagUBDEVINFO onlyDevice() {
    tagUBDEVDATA data{};
    EXPECT_EQ(getDevs(data), S_OK);
    EXPECT_EQ(data.count, 1u);
    // Stays zero when the count is not 1, so the caller's checks run on without reading outside
    // the array.
    tagUBDEVINFO info{};
    if (data.count == 1) info = data.devices[0];
    // The record was copied out before this. With no device listed the pointer is null, which free
    // accepts.
    std::free(data.devices);
    return info;
  }
};

// A device as the bus reports it, and the identifier its audio device is published under.
struct IdentifierCase {
  const char* name;
  uint16_t productID;
  uint16_t bcdDevice;
  uint8_t speed;
  std::string serial;
  std::string uid;
};
// googletest finds this overload by the argument's type and prints the short name in failure
// messages instead of the whole case.
void PrintTo(const IdentifierCase& c, std::ostream* os) {
  *os << c.name;
}

class IdentifierTest : public DiscoveryTest, public testing::WithParamInterface<IdentifierCase> {};

// The audio device exists under the expected identifier alone, so its rate, channels and running
// state can only turn up in the record if the plug-in rebuilt exactly that text.
TEST_P(IdentifierTest, RebuildsTheIdentifierTheAudioDeviceIsPublishedUnder) {
  const IdentifierCase& c = GetParam();
  writeModels({model(c.productID)});
  sim::UsbDeviceProfile device = profile(c.productID, kLocation, "QK20");
  device.releaseNumber = c.bcdDevice;
  device.speed = c.speed;
  device.serialNumber = c.serial;
  plug(device);
  // The rate 48000.7 shows that the fraction is dropped, and 4 inputs against 6 outputs would
  // expose swapped directions.
  auto audio = publishAudio(c.uid, 48000.7, 4, 6, 1);

  const tagUBDEVINFO info = onlyDevice();
  // The record's field keeps the first 255 characters.
  EXPECT_EQ(text(info.deviceUID), c.uid.substr(0, 255));
  // Found at the first try under that identifier.
  EXPECT_EQ(elapsedMs(), 0u);
  EXPECT_EQ(info.sampleRate, 48000u);
  EXPECT_EQ(info.inputChannels, 4u);
  EXPECT_EQ(info.outputChannels, 6u);
  EXPECT_EQ(info.audioActive, 1u);
  EXPECT_EQ(info.vendorID, kVendor);
  EXPECT_EQ(info.productID, c.productID);
  EXPECT_EQ(info.bcdDevice, c.bcdDevice);
  EXPECT_EQ(text(info.modelName), "QK20");
  // A serial number of one character is too short for the record's field and reads back empty,
  // though it still goes into the identifier, as SerialOfOneCharacter shows.
  EXPECT_EQ(text(info.serialNumber), c.serial.size() < 2 ? "" : c.serial.substr(0, 255));
}

// A serial number that takes the kernel's identifier past its 511 characters.
const std::string kLongSerial(600, '7');
// Cuts the head, ":S-" and the serial number together at 511 characters and adds the suffix
// afterwards, so with ":ASIO" the whole identifier has 516 characters.
std::string longSerialUID(const char* head, const char* suffix) {
  return (std::string(head) + ":S-" + kLongSerial).substr(0, 511) + suffix;
}

// Speed 3 adds ":SS" after a location but not after a serial number: SerialSuperSpeed expects the
// same text as Serial. When ":ASIO" applies it comes last, after ":SS" or the serial number. The
// firmware model has it at 0x0230 and lacks it at 0x0229.
INSTANTIATE_TEST_SUITE_P(
    Forms, IdentifierTest,
    testing::Values(
        IdentifierCase{"OtherProduct", kOtherProduct, 0x0100, 2, "",
                       "VelmorUSBAudioEngine2:2f5a:0125:0100:QK20:L-14100000"},
        IdentifierCase{"OtherProductSuperSpeed", kOtherProduct, 0x0100, 3, "",
                       "VelmorUSBAudioEngine2:2f5a:0125:0100:QK20:L-14100000:SS"},
        // The split mixers: their multichannel sub-device carries ":ASIO".
        IdentifierCase{"SplitQK10", kQK10, 0x0100, 2, "",
                       "VelmorUSBAudioEngine2:2f5a:0101:0100:QK20:L-14100000:ASIO"},
        IdentifierCase{"SplitQK20", kQK20, 0x0100, 2, "",
                       "VelmorUSBAudioEngine2:2f5a:0102:0100:QK20:L-14100000:ASIO"},
        IdentifierCase{"AsioModel", kAsioModel, 0x0100, 2, "",
                       "VelmorUSBAudioEngine2:2f5a:0134:0100:QK20:L-14100000:ASIO"},
        IdentifierCase{"AsioModelSuperSpeed", kAsioModel, 0x0100, 3, "",
                       "VelmorUSBAudioEngine2:2f5a:0134:0100:QK20:L-14100000:SS:ASIO"},
        IdentifierCase{"FirmwareModelBefore0230", kFirmwareModel, 0x0229, 2, "",
                       "VelmorUSBAudioEngine2:2f5a:0127:0229:QK20:L-14100000"},
        IdentifierCase{"FirmwareModelBefore0230SuperSpeed", kFirmwareModel, 0x0229, 3, "",
                       "VelmorUSBAudioEngine2:2f5a:0127:0229:QK20:L-14100000:SS"},
        IdentifierCase{"FirmwareModelFrom0230", kFirmwareModel, 0x0230, 2, "",
                       "VelmorUSBAudioEngine2:2f5a:0127:0230:QK20:L-14100000:ASIO"},
        IdentifierCase{"FirmwareModelFrom0230SuperSpeed", kFirmwareModel, 0x0230, 3, "",
                       "VelmorUSBAudioEngine2:2f5a:0127:0230:QK20:L-14100000:SS:ASIO"},
        IdentifierCase{"Serial", kOtherProduct, 0x0100, 2, "QK20-0001",
                       "VelmorUSBAudioEngine2:2f5a:0125:0100:QK20:S-QK20-0001"},
        IdentifierCase{"SerialSuperSpeed", kOtherProduct, 0x0100, 3, "QK20-0001",
                       "VelmorUSBAudioEngine2:2f5a:0125:0100:QK20:S-QK20-0001"},
        IdentifierCase{"SerialOfOneCharacter", kOtherProduct, 0x0100, 2, "7",
                       "VelmorUSBAudioEngine2:2f5a:0125:0100:QK20:S-7"},
        IdentifierCase{"SerialAsioModelSuperSpeed", kAsioModel, 0x0100, 3, "QK20-0001",
                       "VelmorUSBAudioEngine2:2f5a:0134:0100:QK20:S-QK20-0001:ASIO"},
        IdentifierCase{"SerialFirmwareModelBefore0230", kFirmwareModel, 0x0229, 2, "QK20-0001",
                       "VelmorUSBAudioEngine2:2f5a:0127:0229:QK20:S-QK20-0001"},
        IdentifierCase{"SerialFirmwareModelFrom0230", kFirmwareModel, 0x0230, 2, "QK20-0001",
                       "VelmorUSBAudioEngine2:2f5a:0127:0230:QK20:S-QK20-0001:ASIO"},
        IdentifierCase{"LongSerialIsCutAt511", kOtherProduct, 0x0100, 2, kLongSerial,
                       longSerialUID("VelmorUSBAudioEngine2:2f5a:0125:0100:QK20", "")},
        IdentifierCase{"LongSerialIsCutBeforeAsio", kAsioModel, 0x0100, 2, kLongSerial,
                       longSerialUID("VelmorUSBAudioEngine2:2f5a:0134:0100:QK20", ":ASIO")}),
    [](const testing::TestParamInfo<IdentifierCase>& info) { return info.param.name; });

TEST_F(DiscoveryTest, NoListedDeviceIsFailWithCountZeroAndNoArray) {
  writeModels({model(kQK20)});
  plug(profile(kQK10));  // connected, but not listed
  // Starts with a count of 7 and a non-null pointer, so a call that failed without clearing them
  // would show.
  tagUBDEVDATA data{7, reinterpret_cast<tagUBDEVINFO*>(&data)};
  EXPECT_EQ(getDevs(data), E_FAIL);
  EXPECT_EQ(data.count, 0u);
  EXPECT_EQ(data.devices, nullptr);
}

TEST_F(DiscoveryTest, ModelAtPositionTwoIsFoundUnderLocationOr0x300) {
  // Product 0x0777 is never plugged in and just fills position 1.
  writeModels({model(kQK10), model(0x0777), model(kQK20)});
  plug(profile(kQK20));
  MIDIObjectRef published = 0;
  // The id joins the location with the position counted from 1 in the second-lowest byte: position
  // 2 gives 3, so 0x14100000 becomes 0x14100300.
  ASSERT_EQ(MIDIObjectFindByUniqueID(kLocation | 0x300, &published, nullptr), noErr);
  EXPECT_EQ(text(onlyDevice().modelName), "QK20");
  // The Core MIDI device at the first try; then the audio lookups only.
  EXPECT_EQ(elapsedMs(), 2000u);
}

TEST_F(DiscoveryTest, OneCharacterModelNameIsStoredAsNothing) {
  writeModels({model(kQK20)});
  plug(profile(kQK20, kLocation, "Q"));
  const tagUBDEVINFO info = onlyDevice();
  EXPECT_EQ(info.modelName.count, 0u);
  EXPECT_EQ(info.modelName.chars[0], 0u);
  // The name part is empty as well, leaving two colons in a row, so the audio device would be
  // looked up without the "Q" the device reports.
  EXPECT_EQ(text(info.deviceUID), "VelmorUSBAudioEngine2:2f5a:0102:0100::L-14100000:ASIO");
}

TEST_F(DiscoveryTest, LongModelNameIsCutTo255UnitsWithoutHalfASurrogatePair) {
  writeModels({model(kQK20)});
  const std::string face = "\xF0\x9F\x98\x80";  // two UTF-16 units
  // The pair would take units 254 and 255: it stays out whole.
  plug(profile(kQK20, kLocation, std::string(254, 'A') + face + "B"));
  tagUBDEVINFO info = onlyDevice();
  // A plain cut at 255 units would end on the first half of the pair. Dropping that half leaves
  // 254 units, stored with count 255.
  EXPECT_EQ(info.modelName.count, 255u);
  EXPECT_EQ(text(info.modelName), std::string(254, 'A'));
  EXPECT_EQ(info.modelName.chars[254], 0u);
  // The next device uses the same location, so this one has to leave first.
  unplug(kLocation);
  // Units 253 and 254: the pair fits.
  plug(profile(kQK20, kLocation, std::string(253, 'A') + face + "B"));
  info = onlyDevice();
  // 253 letters and both halves of the pair make 255 units, hence count 256. The final "B" is cut
  // off.
  EXPECT_EQ(info.modelName.count, 256u);
  EXPECT_EQ(text(info.modelName), std::string(253, 'A') + face);
}

TEST_F(DiscoveryTest, WithoutUSBLocationIDTheDeviceIsListedWithoutIdentifierOrAudio) {
  writeModels({model(kQK20)});
  plugUsbOnly(profile(kQK20));
  // These two properties are all the record can draw on here, so the release number 0x0105 comes
  // from this device and not from the one on the bus.
  HandMadeMidiDevice midi(kLocation | 0x100, "QK20",
                          {{"USBVendorProduct", model(kQK20)}, {"USBbcdDevice", 0x0105}});
  const tagUBDEVINFO info = onlyDevice();
  EXPECT_EQ(info.deviceUID.count, 0u);
  EXPECT_EQ(info.productID, kQK20);
  EXPECT_EQ(info.bcdDevice, 0x0105);
  EXPECT_EQ(info.sampleRate, 0u);
  EXPECT_EQ(info.inputChannels, 0u);
  EXPECT_EQ(info.audioActive, 0u);
  // No audio device was looked for.
  EXPECT_EQ(elapsedMs(), 0u);
}

TEST_F(DiscoveryTest, MissingAudioDeviceIsAskedForElevenTimesThenLeftZero) {
  writeModels({model(kQK20)});
  plug(profile(kQK20));
  const tagUBDEVINFO info = onlyDevice();
  // Eleven tries have ten gaps between them, so 2000 ms comes to 200 ms a gap on average.
  EXPECT_EQ(elapsedMs(), 2000u);
  EXPECT_EQ(info.sampleRate, 0u);
  EXPECT_EQ(info.outputChannels, 0u);
  EXPECT_EQ(text(info.deviceUID), "VelmorUSBAudioEngine2:2f5a:0102:0100:QK20:L-14100000:ASIO");
}

// The clock readings are running totals. The first listing brings them to 2000 ms, and they stay
// there through the next two, so neither of those waited, whether the audio device was still
// missing or had just appeared.
TEST_F(DiscoveryTest, AMissingAudioDeviceIsWaitedForAtOneListingOnlyAndFoundWhenItAppears) {
  writeModels({model(kQK20)});
  plug(profile(kQK20));
  EXPECT_EQ(onlyDevice().sampleRate, 0u);
  EXPECT_EQ(elapsedMs(), 2000u);
  // Still missing: one question, no wait.
  EXPECT_EQ(onlyDevice().sampleRate, 0u);
  EXPECT_EQ(elapsedMs(), 2000u);
  auto audio =
      publishAudio("VelmorUSBAudioEngine2:2f5a:0102:0100:QK20:L-14100000:ASIO", 48000, 2, 2, 0);
  EXPECT_EQ(onlyDevice().sampleRate, 48000u);
  EXPECT_EQ(elapsedMs(), 2000u);
}

TEST_F(DiscoveryTest, NoAudioLookupModelIsNotLookedUp) {
  writeModels({model(bulklib::kNoAudioLookupModelID)});
  plug(profile(bulklib::kNoAudioLookupModelID));
  const tagUBDEVINFO info = onlyDevice();
  // No audio device is published, yet no time passes, because this model skips the lookups that
  // cost other models 2000 ms. Its identifier is still built.
  EXPECT_EQ(elapsedMs(), 0u);
  EXPECT_NE(info.deviceUID.count, 0u);
}

// How long the driver holds back the Core MIDI device, how many devices are then listed, and how
// much virtual time the listing takes.
struct PublishCase {
  uint64_t delayMs;
  uint32_t listed;
  uint64_t elapsedMs;
};

class MidiRetryTest : public DiscoveryTest, public testing::WithParamInterface<PublishCase> {};

TEST_P(MidiRetryTest, CoreMidiDeviceIsLookedForSixTimesOneSecondApart) {
  // This model has no audio lookups, so the time measured below belongs to the search for the Core
  // MIDI device alone.
  writeModels({model(bulklib::kNoAudioLookupModelID)});
  midiDriver->setPublishDelay(GetParam().delayMs * kMs);
  plug(profile(bulklib::kNoAudioLookupModelID));
  tagUBDEVDATA data{};
  const HRESULT result = getDevs(data);
  EXPECT_EQ(result, GetParam().listed != 0 ? S_OK : E_FAIL);
  EXPECT_EQ(data.count, GetParam().listed);
  EXPECT_EQ(elapsedMs(), GetParam().elapsedMs);
  std::free(data.devices);
}

// The tries fall at 0, 1000 and so on up to 5000 ms. A device published at 5000 ms is caught by
// the sixth, one at 5001 ms comes too late, and the total stays 5000 because no wait follows the
// last try.
INSTANTIATE_TEST_SUITE_P(Delays, MidiRetryTest,
                         testing::Values(PublishCase{3000, 1, 3000}, PublishCase{5000, 1, 5000},
                                         PublishCase{5001, 0, 5000}));

TEST_F(DiscoveryTest, EntriesThatAreNotNumbersAreSkippedAndKeepThePositions) {
  Owned<CFMutableArrayRef> models(
      CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks));
  // The text takes position 0, so the number after it keeps position 1 and its device is looked
  // for under the location with 0x200. Closing the gap would make it 0x100, and the device would
  // be missed.
  CFArrayAppendValue(models.get(), CFSTR("QK20"));
  CFArrayAppendValue(models.get(), makeInt(model(kQK20)).get());
  writeModelValues(models.get());
  plug(profile(kQK20));
  EXPECT_EQ(text(onlyDevice().modelName), "QK20");
  EXPECT_EQ(elapsedMs(), 2000u);  // the audio lookups only
}

// The entry is a function, so its CFNumber is made while the test runs and not when the table is
// set up.
struct InexactModelCase {
  const char* name;
  Owned<CFNumberRef> (*entry)();
};
void PrintTo(const InexactModelCase& c, std::ostream* os) {
  *os << c.name;
}

class InexactModelTest : public DiscoveryTest,
                         public testing::WithParamInterface<InexactModelCase> {};

TEST_P(InexactModelTest, NumberThatIsNoExactModelListsNothing) {
  Owned<CFMutableArrayRef> models(
      CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks));
  CFArrayAppendValue(models.get(), GetParam().entry().get());
  writeModelValues(models.get());
  plug(profile(kQK20));
  tagUBDEVDATA data{};
  EXPECT_EQ(getDevs(data), E_FAIL);
  EXPECT_EQ(elapsedMs(), 0u);  // never looked for
}

// Forcing either value into 32 bits would give the listed model: the first has it in its low half
// with one more bit above, the second exceeds it by one half. Both have to be turned down instead.
INSTANTIATE_TEST_SUITE_P(
    Entries, InexactModelTest,
    testing::Values(
        InexactModelCase{"WiderThan32Bits",
                         [] { return makeInt((1LL << 32) | static_cast<uint32_t>(model(kQK20))); }},
        InexactModelCase{"Fraction", [] { return makeDouble(model(kQK20) + 0.5); }}),
    [](const testing::TestParamInfo<InexactModelCase>& info) { return info.param.name; });

TEST_F(DiscoveryTest, ModelWrittenAsA64BitNumberIsTheSameModel) {
  Owned<CFMutableArrayRef> models(
      CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks));
  // What counts is whether the value fits, not the width it is stored in: this one is within 32
  // bits, unlike the WiderThan32Bits entry above.
  CFArrayAppendValue(models.get(), makeInt(static_cast<uint32_t>(model(kQK20))).get());
  writeModelValues(models.get());
  plug(profile(kQK20));
  EXPECT_EQ(text(onlyDevice().modelName), "QK20");
}

TEST_F(DiscoveryTest, PositionsFrom255OnAreIgnored) {
  // Position 255 would put 256 into the unique id's location byte.
  std::vector<SInt32> models(255, model(0x0777));
  // The 255 fillers take positions 0 to 254, so the real model lands on 255, the first position
  // ignored. Position 254 would still give 255, which fits in one byte.
  models.push_back(model(kQK20));
  writeModels(models);
  plug(profile(kQK20));
  tagUBDEVDATA data{};
  EXPECT_EQ(getDevs(data), E_FAIL);
  EXPECT_EQ(elapsedMs(), 0u);  // never looked for
}

TEST_F(DiscoveryTest, DeviceWithoutItsPlugInInterfaceIsSkippedAndTheOthersListed) {
  writeModels({model(bulklib::kNoAudioLookupModelID)});
  IOUSBHostDevice* broken = plug(profile(bulklib::kNoAudioLookupModelID, 0x14200000));
  ASSERT_NE(broken, nullptr);
  // IOKit finds a device's plug-in through this property. Without it no interface can be made,
  // though the device stays on the bus and in Core MIDI.
  broken->removeProperty("IOCFPlugInTypes");
  plug(profile(bulklib::kNoAudioLookupModelID, 0x14300000));
  const tagUBDEVINFO info = onlyDevice();
  // The two devices differ in location alone, so the location in the identifier tells which one
  // was listed.
  EXPECT_NE(text(info.deviceUID).find("L-14300000"), std::string::npos);
}

TEST_F(DiscoveryTest, TwoDevicesAreListedInPublicationOrder) {
  // The models are listed in the opposite order to the plugging below, so QK20 at index 0 shows
  // that the order of publication decides and not the position in "BulkModels".
  writeModels({model(kQK10), model(kQK20)});
  plug(profile(kQK20, 0x14200000, "QK20"));
  plug(profile(kQK10, 0x14300000, "QK10"));
  // The two audio devices differ in rate and output channels, so state filed under the wrong
  // record would show in the checks below.
  auto first =
      publishAudio("VelmorUSBAudioEngine2:2f5a:0102:0100:QK20:L-14200000:ASIO", 96000, 2, 2, 0);
  auto second =
      publishAudio("VelmorUSBAudioEngine2:2f5a:0101:0100:QK10:L-14300000:ASIO", 44100, 2, 8, 0);
  tagUBDEVDATA data{};
  ASSERT_EQ(getDevs(data), S_OK);
  ASSERT_EQ(data.count, 2u);
  EXPECT_EQ(text(data.devices[0].modelName), "QK20");
  EXPECT_EQ(data.devices[0].sampleRate, 96000u);
  EXPECT_EQ(text(data.devices[1].modelName), "QK10");
  EXPECT_EQ(data.devices[1].outputChannels, 8u);
  std::free(data.devices);
}

}  // namespace
}  // namespace bulktest
