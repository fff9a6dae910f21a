// The sub-devices of each product group over the real kernel driver on a
// simulated interface of that group: names, identifiers, model UID, rates,
// clock items, channel names, layouts, formats and the slices that end at
// the first channel named "NA".
#include <libkern/c++/OSArray.h>

#include "SubDeviceFixture.h"
#include "SubDevicePropertyNames.h"
#include "VQUSBAudioModelGroups.h"

namespace halplugin_test {
namespace {

// Only the GameVoice group sets this flag, and there it changes the model UID of the multichannel
// part alone, to kModel3.
constexpr UInt32 kModelUID3 = 0x800;
constexpr const char* kModel2 = "VelmorUSBAudioDevice2:Velmor Quenhardt USB";
constexpr const char* kModel3 = "VelmorUSBAudioDevice3:Velmor Quenhardt USB";
// Marks a value that is the device class's: every available rate, every
// clock source, one format-list entry per available format.
constexpr int kWholeDevice = -1;

// Everything one sub-device is expected to publish. A row's position in its group matters: the
// test builds the sub-devices from the rows in order and then compares row i with sub-device i.
struct Row {
  SubDeviceKind kind;
  const char* name;       // "%@" is the kernel device's name
  const char* uidSuffix;  // behind the kernel device's UID
  const char* modelUID;
  int rates;               // ranges in 'nsr#', or kWholeDevice
  int clockItems;          // 'scai' size in items, or kWholeDevice
  const char* inputName1;  // 'lchn' of element 1
  const char* outputName1;
  UInt32 inputChannels;
  UInt32 outputChannels;
  // Core Audio flag bits: 20 is signed integer (4) plus aligned high (16), which suits 24-bit
  // samples in 4-byte words. The 12 used for some list entries is signed integer (4) plus packed
  // (8).
  UInt32 formatFlags;          // 'sfmt' of both streams
  int formats;                 // entries of 'pfta', or kWholeDevice
  UInt32 listFlags;            // flags of the first 'pfta' entry
  // When not empty this needs an entry for each channel of the wider direction, because both
  // scopes index it by channel. GameVoice gives six labels for its 6 inputs and 6 outputs.
  std::vector<UInt32> labels;  // 'srnd' of both scopes; empty: all unknown
};

// One simulated interface and the sub-devices it is split into. The model string doubles as the
// kernel device's expected name, so it also replaces "%@" in the rows' names.
struct Group {
  const char* name;
  const char* model;
  UInt16 productID;
  UInt32 flags;
  std::vector<std::string> inputNames;
  std::vector<std::string> outputNames;
  std::vector<Row> rows;
};

// GoogleTest finds this by argument-dependent lookup, so a failure shows the group's name instead
// of a byte dump of the struct.
void PrintTo(const Group& inGroup, std::ostream* os) {
  *os << inGroup.name;
}

class SubDevicePropertiesTest : public SubDeviceFixture, public testing::WithParamInterface<Group> {
 protected:
  // What the whole device lists: its input stream's available formats and
  // its clock sources.
  size_t wholeDeviceFormats() const {
    // The formats are read from the input stream only, yet the test also holds output streams
    // marked kWholeDevice to this count, so a group's two kernel streams have to offer equally
    // many.
    auto* input = static_cast<IOService*>(engine->getInputStreams()->getObject(0));
    // A property that is absent or not an array makes the cast give null, and the expected count
    // becomes 0.
    auto* formats = OSDynamicCast(OSArray, input->getProperty("IOAudioStreamAvailableFormats"));
    return formats ? formats->getCount() : 0;
  }
  UInt32 wholeDeviceClockItems() const {
    return UInt32(kext_test::stringArrayProperty(driver, "clock source names").size());
  }
};

// Plugs in the group's interface, creates its sub-devices, then checks each one against its row:
// device properties first, then the stream and layout of each direction. ASSERT is used where
// later lines would index or copy data that a failure leaves short; the other checks are EXPECT,
// so one run reports several mismatches.
TEST_P(SubDevicePropertiesTest, EachSubDevicePublishesItsSlice) {
  const Group& group = GetParam();
  // Channel names are published for each group whatever its own flags, since the rows' element
  // names and the "NA" cut-offs come from them.
  plugInterface(group.model, group.productID, group.flags | kPublishChannelNames, group.inputNames,
                group.outputNames);
  std::vector<SubDeviceKind> layout;
  for (const Row& row : group.rows) layout.push_back(row.kind);
  makeSubDevices(layout);
  const std::string kernelName = kext_test::stringProperty(engine, "IOAudioEngineDescription");
  const std::string kernelUID = kext_test::stringProperty(driver, "device UID");
  // Checked before the loop because the expected names are built from it; a wrong kernel name
  // would otherwise show up as a failure in each row.
  ASSERT_EQ(kernelName, group.model);
  for (size_t i = 0; i < group.rows.size(); ++i) {
    const Row& row = group.rows[i];
    VQUSBAudioDevice* subDevice = subDevices[i];
    // Labels failures with kind and index, such as "S1" for the second pair.
    SCOPED_TRACE(std::string(1, row.kind.kind) + std::to_string(row.kind.index));
    const AudioObjectID self = subDevice->GetObjectID();
    // For "DJ7" the format "%@ Voice" becomes "DJ7 Voice"; a format without "%@" would be compared
    // as it stands.
    EXPECT_EQ(text(subDevice, kAudioObjectPropertyName), Named(row.name, kernelName));
    EXPECT_EQ(text(subDevice, kAudioDevicePropertyDeviceUID), kernelUID + row.uidSuffix);
    EXPECT_EQ(text(subDevice, kAudioDevicePropertyModelUID), row.modelUID);
    std::vector<UInt8> bytes;
    ASSERT_EQ(read(subDevice, self, {kAudioDevicePropertyAvailableNominalSampleRates, kGlobal, 0},
                   1024, bytes),
              0);
    // A range is two Float64 values, 16 bytes, so the 1024 bytes asked for have room for 64
    // ranges.
    std::vector<AudioValueRange> rates(bytes.size() / sizeof(AudioValueRange));
    std::memcpy(rates.data(), bytes.data(), bytes.size());
    if (row.rates == kWholeDevice) {
      // The multichannel part offers as many ranges as the kernel's input stream has available
      // formats.
      EXPECT_EQ(rates.size(), wholeDeviceFormats());
    } else {
      ASSERT_EQ(rates.size(), size_t(row.rates));
      // A part limited to one rate publishes it as a range of zero width at the device's current
      // rate, so minimum and maximum both equal the shadow value.
      EXPECT_EQ(rates[0].mMinimum, Float64(subDevice->GetSampleRateShadow()));
      EXPECT_EQ(rates[0].mMaximum, rates[0].mMinimum);
    }
    // Items are 4-byte values, so the property's size gives their number without reading them; a
    // row with 0 expects an empty list.
    const UInt32 items = size(subDevice, subDevice->GetClockControlID(),
                              {kAudioSelectorControlPropertyAvailableItems, kGlobal, 0}) /
                         4;
    EXPECT_EQ(items,
              row.clockItems == kWholeDevice ? wholeDeviceClockItems() : UInt32(row.clockItems));
    // Elements count from 1 within the slice, not within the whole device: element 1 of pair 1 is
    // the kernel's channel 3, hence "In 3".
    EXPECT_EQ(text(subDevice, kAudioObjectPropertyElementName, kInput, 1), row.inputName1);
    EXPECT_EQ(text(subDevice, kAudioObjectPropertyElementName, kOutput, 1), row.outputName1);
    struct Direction {
      AudioObjectID stream;
      UInt32 scope;
      UInt32 channels;
    };
    // Formats are asked of the stream objects, but the channel layout further down is asked of the
    // device itself, which is why each entry carries a scope beside its stream.
    const Direction directions[] = {{subDevice->GetInputStreamID(), kInput, row.inputChannels},
                                    {subDevice->GetOutputStreamID(), kOutput, row.outputChannels}};
    for (const Direction& direction : directions) {
      SCOPED_TRACE(direction.scope == kInput ? "input" : "output");
      const auto format = value<AudioStreamBasicDescription>(
          subDevice, direction.stream, {kAudioStreamPropertyVirtualFormat, kGlobal, 0});
      EXPECT_EQ(format.mChannelsPerFrame, direction.channels);
      // Each sample takes 4 bytes although only 24 bits are significant, so a pair has 8 bytes per
      // frame and a six-channel part 24.
      EXPECT_EQ(format.mBytesPerFrame, direction.channels * 4);
      EXPECT_EQ(format.mFormatFlags, row.formatFlags);
      EXPECT_EQ(format.mBitsPerChannel, 24u);
      // 56 is the size of an AudioStreamRangedDescription, a 40-byte format plus a 16-byte rate
      // range; the buffer has room for 16 of them.
      ASSERT_EQ(read(subDevice, direction.stream,
                     {kAudioStreamPropertyAvailablePhysicalFormats, kGlobal, 0}, 56 * 16, bytes),
                0);
      const size_t formats = bytes.size() / 56;
      EXPECT_EQ(formats, row.formats == kWholeDevice ? wholeDeviceFormats() : size_t(row.formats));
      // Without an entry there is nothing to copy, and the count check above has already reported
      // the mismatch.
      if (formats > 0) {
        AudioStreamRangedDescription first{};
        std::memcpy(&first, bytes.data(), sizeof first);
        // The list may differ from the current format: the GameVoice multichannel part runs with
        // flags 20 but lists 12 first.
        EXPECT_EQ(first.mFormat.mFormatFlags, row.listFlags);
        EXPECT_EQ(first.mFormat.mChannelsPerFrame, direction.channels);
      }
      ASSERT_EQ(read(subDevice, self,
                     {kAudioDevicePropertyPreferredChannelLayout, direction.scope, 0}, 1024, bytes),
                0);
      // An AudioChannelLayout has a 12-byte header followed by 20 bytes per channel description,
      // so a pair gives 52 bytes. The loop below relies on this size.
      ASSERT_EQ(bytes.size(), 12 + 20 * direction.channels);
      for (UInt32 channel = 0; channel < direction.channels; ++channel) {
        UInt32 label = 0;
        // The label is the first field of a description; channel 1's is at 12 + 20 = 32.
        std::memcpy(&label, bytes.data() + 12 + 20 * channel, 4);
        EXPECT_EQ(label, row.labels.empty() ? kAudioChannelLabel_Unknown : row.labels[channel])
            << channel;
      }
    }
  }
}

// In each group the sub-devices divide the channels in row order. A part with index n starts at
// channel 2n + 1, so 'A' with index 3 starts at channel 7 and has the last two of eight. Changing
// an index or the row order therefore changes the expected names and channel counts too.
const Group kGroups[] = {
    {"StreamVoice",
     "DJ7",
     velmor_ids::kDJ7AudioViewProductIds[0],
     0,
     Names("In ", 7),
     Names("Out "),
     {{{'S', 0},
       "%@ Streaming/Music",
       ":System",
       kModel2,
       1,
       0,
       "In 1",
       "Out 1",
       2,
       2,
       20,
       1,
       20,
       {}},
      {{'S', 1}, "%@ Voice", ":System:1", kModel2, 1, 0, "In 3", "Out 3", 2, 2, 20, 1, 20, {}},
      // Input channel 7 is "NA": the input slice is channels 5 and 6.
      {{'A', 2},
       "%@ DAW",
       ":ASIO",
       kModel2,
       kWholeDevice,
       kWholeDevice,
       "In 5",
       "Out 5",
       2,
       4,
       20,
       kWholeDevice,
       20,
       {}}}},
    {"StreamVoice with virtual input",
     "TK9X",
     vqusbaudio::kVirtualInputModelID,
     0,
     Names("In "),
     Names("Out "),
     // The one model of the group whose pairs keep their clock item.
     {{{'S', 0},
       "%@ Streaming/Music",
       ":System",
       kModel2,
       1,
       1,
       "In 1",
       "Out 1",
       2,
       2,
       20,
       1,
       20,
       {}},
      {{'S', 1}, "%@ Voice", ":System:1", kModel2, 1, 1, "In 3", "Out 3", 2, 2, 20, 1, 20, {}},
      {{'A', 2},
       "%@ DAW",
       ":ASIO",
       kModel2,
       kWholeDevice,
       kWholeDevice,
       "In 5",
       "Out 5",
       4,
       4,
       20,
       kWholeDevice,
       20,
       {}}}},
    {"StreamVoiceAux",
     "LM2V",
     vqusbaudio::kStreamVoiceAuxModelIDs[0],
     0,
     Names("In "),
     Names("Out "),
     {{{'S', 0},
       "%@ Streaming / CH3-4",
       ":System",
       kModel2,
       1,
       0,
       "In 1",
       "Out 1",
       2,
       2,
       20,
       1,
       20,
       {}},
      {{'S', 1},
       "%@ Voice / CH5-6",
       ":System:1",
       kModel2,
       1,
       0,
       "In 3",
       "Out 3",
       2,
       2,
       20,
       1,
       20,
       {}},
      {{'S', 2},
       "%@ AUX / CH7-8",
       ":System:2",
       kModel2,
       1,
       0,
       "In 5",
       "Out 5",
       2,
       2,
       20,
       1,
       20,
       {}},
      {{'A', 3},
       "%@ DAW",
       ":ASIO",
       kModel2,
       kWholeDevice,
       kWholeDevice,
       "In 7",
       "Out 7",
       2,
       2,
       20,
       kWholeDevice,
       20,
       {}}}},
    {"GameVoice",
     "QK20",
     velmor_ids::kQK20ProductId,
     kModelUID3,
     Names("In "),
     Names("Out "),
     // The pair names the first front-end generation whatever the flags;
     // the multichannel part lists one integer format per available one.
     {{{'S', 0}, "%@ Voice", ":System", kModel2, 1, 0, "In 1", "Out 1", 2, 2, 20, 1, 20, {}},
      {{'A', 1},
       "%@ Game",
       ":ASIO",
       kModel3,
       kWholeDevice,
       kWholeDevice,
       "In 3",
       "Out 3",
       6,
       6,
       20,
       kWholeDevice,
       12,
       {1, 2, 3, 4, 33, 34}}}},
    {"DawThru",
     "TK7Z",
     vqusbaudio::kDawThruModelIDs[0],
     0,
     Names("In ", 5),
     Names("Out "),
     // THRU: input from channel 3 up to the "NA" of channel 5; its output
     // stream always has 2 channels.
     {{{'D', 0},
       "%@ DAW",
       ":ASIO",
       kModel2,
       kWholeDevice,
       kWholeDevice,
       "In 1",
       "Out 1",
       2,
       2,
       20,
       kWholeDevice,
       12,
       {}},
      {{'I', 1},
       "%@ THRU",
       ":System",
       kModel2,
       1,
       kWholeDevice,
       "In 3",
       "N/A",
       2,
       2,
       20,
       1,
       20,
       {}}}},
    {"OtherProduct",
     "TK7Y",
     velmor_ids::kTK7ZViewProductIds[2],
     0,
     Names("In "),
     Names("Out "),
     // The pair's channel names are fixed whatever the kernel publishes.
     {{{'S', 0}, "%@ 2TR", ":System", kModel2, 1, 1, "LOOPBACK L", "PC OUT L", 2, 2, 20, 1, 20, {}},
      {{'A', 1},
       "%@",
       ":ASIO",
       kModel2,
       kWholeDevice,
       kWholeDevice,
       "In 3",
       "Out 3",
       6,
       6,
       20,
       kWholeDevice,
       20,
       {}}}},
};

// Runs the test once per group, with the group's name as the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Groups, SubDevicePropertiesTest, testing::ValuesIn(kGroups),
                         [](const testing::TestParamInfo<Group>& info) {
                           std::string name = info.param.name;
                           // GoogleTest does not accept spaces in a parameter name, so
                           // "StreamVoice with virtual input" becomes
                           // "StreamVoicewithvirtualinput". Names must stay unique after this.
                           std::erase(name, ' ');
                           return name;
                         });

}  // namespace
}  // namespace halplugin_test
