// The machine file: what it lists, its defaults, and what it refuses.

#include <gtest/gtest.h>

#include "sim/MachineFile.h"
#include "sim/MixerUsbProfiles.h"

using namespace std::string_literals;

namespace {

// Each field gets a value that differs from the default tested further down, so a key the parser
// skipped would show up here.
TEST(MachineFile, ReadsEveryField) {
  sim::Machine machine;
  std::string error;
  ASSERT_TRUE(sim::MachineFile::parse(R"({
      "bulkModels": ["QK10", "QK20"],
      "midiPublishDelayMs": 1500,
      "devices": [{"model": "QK20", "locationID": "0x14200000", "serialNumber": "S-1",
                   "bcdDevice": "0x0230", "speed": 3},
                  {"model": "QK10", "locationID": 337707008}]})",
                                      machine, error))
      << error;
  // Nothing in the text names this flag: it follows from the "bulkModels" key being there, and the
  // next test finds it false without that key.
  EXPECT_TRUE(machine.writesBulkModels);
  EXPECT_EQ(machine.bulkModels, (std::vector<std::string>{"QK10", "QK20"}));
  // The file counts milliseconds and the machine nanoseconds: 1500 times 1,000,000 is
  // 1,500,000,000.
  EXPECT_EQ(machine.midiPublishDelayNanos, 1'500'000'000u);
  ASSERT_EQ(machine.devices.size(), 2u);
  EXPECT_EQ(machine.devices[0].model, "QK20");
  EXPECT_EQ(machine.devices[0].locationID, 0x14200000u);
  EXPECT_EQ(machine.devices[0].serialNumber, "S-1");
  EXPECT_EQ(machine.devices[0].bcdDevice, 0x0230);
  EXPECT_EQ(machine.devices[0].speed, 3);
  // This location was given as a plain JSON number and the first one as a "0x" text. 337707008 is
  // 0x14210000, so both forms end in the same integer field.
  EXPECT_EQ(machine.devices[1].locationID, 0x14200000u + 0x10000u);
}

// Only "model" is required of a device. Serial number, release and speed then come from that
// model's USB profile, while the location comes from the device's position in the list.
TEST(MachineFile, ADeviceDefaultsToItsModelsProfileAndAPlaceOfItsOwn) {
  sim::Machine machine;
  std::string error;
  ASSERT_TRUE(sim::MachineFile::parse(R"({"devices": [{"model": "QK20"}, {"model": "QK20"}]})",
                                      machine, error))
      << error;
  EXPECT_FALSE(machine.writesBulkModels);
  ASSERT_EQ(machine.devices.size(), 2u);
  const sim::UsbDeviceProfile profile = sim::qk20UsbProfile();
  EXPECT_EQ(machine.devices[0].serialNumber, profile.serialNumber);
  EXPECT_EQ(machine.devices[0].bcdDevice, profile.releaseNumber);
  EXPECT_EQ(machine.devices[0].speed, profile.speed);
  // Default locations step by 0x100000: position 0 gets 0x14100000 and position 1 gets 0x14200000.
  // Two devices of one model thus stay apart without any location in the file.
  EXPECT_EQ(machine.devices[0].locationID, 0x14100000u);
  EXPECT_EQ(machine.devices[1].locationID, 0x14200000u);
}

TEST(MachineFile, AMixerTakesItsEditionAndFirmwareVersionRecords) {
  sim::Machine machine;
  std::string error;
  ASSERT_TRUE(sim::MachineFile::parse(R"({"devices": [{"model": "QK10", "edition": 1,
      "firmwareVersion": [{"name": "MAIN", "version": "V1.50"},
                          {"name": "BOOT", "version": "V1.00"}]}, {"model": "QK20"}]})",
                                      machine, error))
      << error;
  ASSERT_EQ(machine.devices.size(), 2u);
  EXPECT_EQ(machine.devices[0].edition, 1);
  // Each record takes 16 bytes, 8 for the name and 8 for the version, both filled up with NULs:
  // "MAIN" needs four of them and "V1.50" three. Records keep the order of the file. The s suffix
  // matters, because a plain literal would be compared only up to its first NUL.
  EXPECT_EQ(machine.devices[0].firmwareVersion, "MAIN\0\0\0\0V1.50\0\0\0BOOT\0\0\0\0V1.00\0\0\0"s);
  // A device that names neither key leaves both unset, which keeps "not given" apart from an
  // edition of 0.
  EXPECT_FALSE(machine.devices[1].edition.has_value());
  EXPECT_FALSE(machine.devices[1].firmwareVersion.has_value());
}

// One refused text and the exact message it must give. The name becomes the end of the test's
// name, so it has to be unique and made of letters, digits or underscores, as GoogleTest demands.
struct Refused {
  const char* name;
  const char* text;
  const char* message;
};

// Every fault in the version records gives this one message. It names devices[0], so a case that
// uses it must put the faulty device first in its list.
constexpr const char* kBadVersion =
    "devices[0]: \"firmwareVersion\" must be a list of at most 16 records {\"name\", "
    "\"version\"} of 1 to 8 printable ASCII characters";

class MachineFileRefuses : public testing::TestWithParam<Refused> {};

TEST_P(MachineFileRefuses, WithAMessageAndLeavesTheMachineAlone) {
  sim::Machine machine;
  // A value set beforehand shows whether a refused text has changed the machine. In
  // ModelListUnknown, for example, "QK20" is valid and only the 7 after it is not; a parser that
  // stored names as it read them would lose "kept".
  machine.bulkModels = {"kept"};
  std::string error;
  EXPECT_FALSE(sim::MachineFile::parse(GetParam().text, machine, error));
  EXPECT_EQ(error, GetParam().message);
  EXPECT_EQ(machine.bulkModels, std::vector<std::string>{"kept"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MachineFileRefuses,
    testing::Values(
        Refused{"NotJson", "{", "not a JSON text"},
        Refused{"NotAnObject", "[]", "the machine must be a JSON object"},
        Refused{"UnknownKey", R"({"device": []})", "machine: unknown key \"device\""},
        Refused{"UnknownModel", R"({"devices": [{"model": "QK30"}]})",
                "devices[0]: unknown model \"QK30\""},
        Refused{"ModelMissing", R"({"devices": [{}]})", "devices[0]: \"model\" must be a text"},
        Refused{"DeviceKeyMisspelt", R"({"devices": [{"model": "QK20", "location": 1}]})",
                "devices[0]: unknown key \"location\""},
        Refused{"LocationTooLarge", R"({"devices": [{"model": "QK20", "locationID": 4294967296}]})",
                "devices[0]: \"locationID\" must be a whole number up to 4294967295"},
        Refused{"LocationNegative", R"({"devices": [{"model": "QK20", "locationID": -1}]})",
                "devices[0]: \"locationID\" must be a whole number up to 4294967295"},
        Refused{"LocationNotHex", R"({"devices": [{"model": "QK20", "locationID": "0x1G"}]})",
                "devices[0]: \"locationID\" must be a whole number up to 4294967295"},
        Refused{"ReleaseTooLarge", R"({"devices": [{"model": "QK20", "bcdDevice": "0x10000"}]})",
                "devices[0]: \"bcdDevice\" must be a whole number up to 65535"},
        Refused{"SpeedBeyondSuperSpeed", R"({"devices": [{"model": "QK20", "speed": 4}]})",
                "devices[0]: \"speed\" must be a whole number up to 3"},
        Refused{"SerialNotText", R"({"devices": [{"model": "QK20", "serialNumber": 5}]})",
                "devices[0]: \"serialNumber\" must be a text of at most 126 bytes"},
        Refused{
            "TwoAtOneLocation",
            R"({"devices": [{"model": "QK20"}, {"model": "QK10", "locationID": "0x14100000"}]})",
            "devices[1]: another device is at its location"},
        Refused{"ModelListNotAList", R"({"bulkModels": "QK20"})",
                "\"bulkModels\" must be a list of model names"},
        Refused{"ModelListUnknown", R"({"bulkModels": ["QK20", 7]})",
                "\"bulkModels\": unknown model 7"},
        Refused{"EditionBeyondCollaboration", R"({"devices": [{"model": "QK20", "edition": 2}]})",
                "devices[0]: \"edition\" must be 0 (standard) or 1 (collaboration)"},
        Refused{"EditionNotANumber", R"({"devices": [{"model": "QK20", "edition": true}]})",
                "devices[0]: \"edition\" must be 0 (standard) or 1 (collaboration)"},
        Refused{"VersionNotAList",
                R"({"devices": [{"model": "QK20", "firmwareVersion": "BOOT V1.00"}]})",
                kBadVersion},
        Refused{"VersionNameTooLong",
                R"({"devices": [{"model": "QK20",
                    "firmwareVersion": [{"name": "BOOTLOADER", "version": "V1"}]}]})",
                kBadVersion},
        Refused{"VersionEmpty",
                R"({"devices": [{"model": "QK20",
                    "firmwareVersion": [{"name": "BOOT", "version": ""}]}]})",
                kBadVersion},
        Refused{"VersionNotPrintable",
                R"({"devices": [{"model": "QK20",
                    "firmwareVersion": [{"name": "BOOT", "version": "V1\u0000"}]}]})",
                kBadVersion},
        Refused{"VersionExtraKey",
                R"({"devices": [{"model": "QK20",
                    "firmwareVersion": [{"name": "BOOT", "version": "V1", "build": "7"}]}]})",
                kBadVersion},
        Refused{"EditionOfAnInterface", R"({"devices": [{"model": "TK3", "edition": 0}]})",
                "devices[0]: only a mixer has an \"edition\" and a \"firmwareVersion\""},
        Refused{"DelayTooLong", R"({"midiPublishDelayMs": 60001})",
                "\"midiPublishDelayMs\" must be a whole number up to 60000"}),
    [](const testing::TestParamInfo<Refused>& info) { return info.param.name; });

// A USB string descriptor has a one-byte length and a two-byte header, which leaves room for 126
// UTF-16 units, since (255 - 2) / 2 rounds down to 126. The 127 letters here are one too many.
TEST(MachineFile, ASerialNumberLongerThanADescriptorHoldsIsRefused) {
  sim::Machine machine;
  std::string error;
  // The text is joined at run time. Refused holds plain pointers and would not keep such a string
  // alive.
  const std::string text =
      R"({"devices": [{"model": "QK20", "serialNumber": ")" + std::string(127, 'A') + R"("}]})";
  EXPECT_FALSE(sim::MachineFile::parse(text, machine, error));
  EXPECT_EQ(error, "devices[0]: \"serialNumber\" must be a text of at most 126 bytes");
}

// Here the message starts with the path, where the messages of parse start with the place inside
// the text.
TEST(MachineFile, AFileThatCannotBeReadIsNamed) {
  sim::Machine machine;
  std::string error;
  EXPECT_FALSE(sim::MachineFile::read("/nonexistent/machine.json", machine, error));
  EXPECT_EQ(error, "/nonexistent/machine.json: cannot be read");
}

}  // namespace
