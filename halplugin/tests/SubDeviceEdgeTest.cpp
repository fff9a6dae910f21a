// The edges of the sub-devices over the real kernel driver: pair names and
// formats beside a multichannel sibling, the mixable state, clock items,
// fixed channel names, rate lists, value sizes and the kernel references
// given back.
#include <libkern/c++/OSArray.h>
#include <libkern/c++/OSDictionary.h>
#include <libkern/c++/OSNumber.h>

#include "SubDeviceFixture.h"
#include "SubDevicePropertyNames.h"
#include "VQUSBAudioModelGroups.h"

namespace halplugin_test {
namespace {

using SubDeviceEdgeTest = SubDeviceFixture;

// Both directions are set to eight channels. The pair takes two of them and the multichannel part
// the other six, so one kernel format is seen through two sub-devices with different virtual
// formats.
TEST_F(SubDeviceEdgeTest, APairIsIntegerWhereItsMultichannelSiblingIsFloat) {
  plugInterface("QK20", velmor_ids::kQK20ProductId, 0);
  // 24-bit samples in 24-bit containers.
  setStreamFormat(true, 8, 24, 24);
  setStreamFormat(false, 8, 24, 24);
  // The order here fixes the indices used below: subDevices[0] is the 'S' part and subDevices[1]
  // the 'A' part.
  makeSubDevices({{'S', 0}, {'A', 1}});
  const AudioObjectPropertyAddress virtualFormat{kAudioStreamPropertyVirtualFormat,
                                                 kAudioObjectPropertyScopeGlobal, 0};
  const auto pair = value<AudioStreamBasicDescription>(
      subDevices[0], subDevices[0]->GetInputStreamID(), virtualFormat);
  EXPECT_EQ(pair.mFormatFlags, kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked);
  // Two channels of three packed bytes each. With 32-bit containers or float samples a frame would
  // take eight.
  EXPECT_EQ(pair.mBytesPerFrame, 6u);
  const auto multichannel = value<AudioStreamBasicDescription>(
      subDevices[1], subDevices[1]->GetInputStreamID(), virtualFormat);
  EXPECT_EQ(multichannel.mFormatFlags, kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked);
  // Eight channels of the interface less the two of the pair.
  EXPECT_EQ(multichannel.mChannelsPerFrame, 6u);
}

// One row gives the expected names of all four pairs, so a group that names fewer pairs still has
// to say what the rest are called.
struct PairNamesCase {
  const char* name;
  const char* model;
  UInt16 productID;
  const char* names[4];  // of pairs 0 to 3; "%@" is the kernel device's name
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// its messages; without it the struct would be shown as raw bytes.
void PrintTo(const PairNamesCase& inCase, std::ostream* os) {
  *os << inCase.name;
}

class SubDevicePairNamesTest : public SubDeviceFixture,
                               public testing::WithParamInterface<PairNamesCase> {};

// Four system pairs of one interface: each named by its group and index,
// each identified by the kernel device's UID and its pair number.
TEST_P(SubDevicePairNamesTest, EveryPairIsNamedByItsGroupAndIndex) {
  const PairNamesCase& c = GetParam();
  plugInterface(c.model, c.productID, 0);
  makeSubDevices({{'S', 0}, {'S', 1}, {'S', 2}, {'S', 3}});
  // The kernel's own name and UID are read back rather than written out here, so the expectations
  // hold whatever the simulated device is called.
  const std::string kernelName = kext_test::stringProperty(engine, "IOAudioEngineDescription");
  const std::string kernelUID = kext_test::stringProperty(driver, "device UID");
  // The first pair carries no number: index 0 gives ":System" and index 3 gives ":System:3".
  const char* suffixes[] = {":System", ":System:1", ":System:2", ":System:3"};
  for (size_t pair = 0; pair < 4; ++pair) {
    SCOPED_TRACE(pair);
    EXPECT_EQ(text(subDevices[pair], kAudioObjectPropertyName), Named(c.names[pair], kernelName));
    EXPECT_EQ(text(subDevices[pair], kAudioDevicePropertyDeviceUID), kernelUID + suffixes[pair]);
  }
}

// Pairs beyond the named ones fall back to the bare kernel name: from index 2 in the first row and
// at index 3 in the second. The last two rows use one name for all four pairs, so only the UID
// suffix tells those pairs apart.
const PairNamesCase kPairNamesCases[] = {
    {"StreamVoice",
     "DJ7",
     velmor_ids::kDJ7AudioViewProductIds[0],
     {"%@ Streaming/Music", "%@ Voice", "%@", "%@"}},
    {"StreamVoiceAux",
     "LM2V",
     vqusbaudio::kStreamVoiceAuxModelIDs[0],
     {"%@ Streaming / CH3-4", "%@ Voice / CH5-6", "%@ AUX / CH7-8", "%@"}},
    {"GameVoice",
     "QK20",
     velmor_ids::kQK20ProductId,
     {"%@ Voice", "%@ Voice", "%@ Voice", "%@ Voice"}},
    {"OtherProduct",
     "TK7Y",
     velmor_ids::kTK7ZViewProductIds[2],
     {"%@ 2TR", "%@ 2TR", "%@ 2TR", "%@ 2TR"}},
};

// The generator turns each row's name into part of the test's name, so names must be unique within
// the table and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Groups, SubDevicePairNamesTest, testing::ValuesIn(kPairNamesCases),
                         [](const testing::TestParamInfo<PairNamesCase>& info) {
                           return std::string(info.param.name);
                         });

constexpr UInt32 kInteger = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;
constexpr UInt32 kFloat = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked;
// Still packed signed integers; the extra bit marks a format that the host may not mix.
constexpr UInt32 kNonMixable = kInteger | kAudioFormatFlagIsNonMixable;

// The flags are indexed by part, then by state with mixable first, then by format with the
// physical one before the virtual one. There is no index for direction, because input and output
// are held to the same values.
struct MixableCase {
  const char* name;
  const char* model;
  UInt16 productID;
  SubDeviceKind kinds[2];
  // 'pft ' and 'sfmt' of each part, mixable then not.
  UInt32 flags[2][2][2];
};

void PrintTo(const MixableCase& inCase, std::ostream* os) {
  *os << inCase.name;
}

class SubDeviceMixableTest : public SubDeviceFixture,
                             public testing::WithParamInterface<MixableCase> {};

// In 24-bit containers the stereo parts and THRU announce packed integers
// in both current formats whatever the mixable state; the multichannel
// part follows it as the device class does.
TEST_P(SubDeviceMixableTest, OnlyTheMultichannelPartFollowsTheMixableState) {
  const MixableCase& c = GetParam();
  plugInterface(c.model, c.productID, 0);
  setStreamFormat(true, 8, 24, 24);
  setStreamFormat(false, 8, 24, 24);
  makeSubDevices({c.kinds[0], c.kinds[1]});
  // Mixable comes first, so 1 - mixable gives row 0 of the table for the mixable state and row 1
  // for the other. Both parts are switched and read before the state changes again.
  for (int mixable = 1; mixable >= 0; --mixable) {
    for (size_t part = 0; part < 2; ++part) {
      VQUSBAudioDevice* subDevice = subDevices[part];
      platform::clock::runAdvancing([&] {
        // The change is performed directly on the sub-device. The first argument carries the new
        // state, 1 or 0, and the second the kind of change, an integer passed in the pointer's
        // place.
        subDevice->PerformConfigChange(
            UInt64(mixable),
            reinterpret_cast<void*>(uintptr_t{VQUSBAudioDevice::kChangeMixability}));
      });
      for (AudioObjectID stream : {subDevice->GetInputStreamID(), subDevice->GetOutputStreamID()}) {
        SCOPED_TRACE(std::string(1, c.kinds[part].kind) + (mixable ? " mixable" : " non-mixable"));
        const auto physical = value<AudioStreamBasicDescription>(
            subDevice, stream, {kAudioStreamPropertyPhysicalFormat, kGlobal, 0});
        const auto current = value<AudioStreamBasicDescription>(
            subDevice, stream, {kAudioStreamPropertyVirtualFormat, kGlobal, 0});
        // For the multichannel part of the first case, the mixable state expects integer here and
        // float in the virtual format below. Non-mixable expects kNonMixable in both.
        EXPECT_EQ(physical.mFormatFlags, c.flags[part][1 - mixable][0]);
        EXPECT_EQ(current.mFormatFlags, c.flags[part][1 - mixable][1]);
      }
    }
  }
}

// Only one of the four parts in these rows changes with the state. The 'S', 'D' and 'I' parts
// repeat kInteger throughout, so a state that leaks into them shows up as a wrong flag.
const MixableCase kMixableCases[] = {
    {"PairAndMultichannel",
     "QK20",
     velmor_ids::kQK20ProductId,
     {{'S', 0}, {'A', 1}},
     {{{kInteger, kInteger}, {kInteger, kInteger}},
      {{kInteger, kFloat}, {kNonMixable, kNonMixable}}}},
    {"DawAndThru",
     "TK7Z",
     vqusbaudio::kDawThruModelIDs[0],
     {{'D', 0}, {'I', 1}},
     {{{kInteger, kInteger}, {kInteger, kInteger}}, {{kInteger, kInteger}, {kInteger, kInteger}}}},
};

INSTANTIATE_TEST_SUITE_P(Parts, SubDeviceMixableTest, testing::ValuesIn(kMixableCases),
                         [](const testing::TestParamInfo<MixableCase>& info) {
                           return std::string(info.param.name);
                         });

// The announced size is the only expectation that differs by product; what a read hands out is
// checked against the same values for each row.
struct ClockItemCase {
  const char* name;
  const char* model;
  UInt16 productID;
  UInt32 announced;  // bytes 'scai' announces
};

void PrintTo(const ClockItemCase& inCase, std::ostream* os) {
  *os << inCase.name;
}

class SubDeviceClockItemTest : public SubDeviceFixture,
                               public testing::WithParamInterface<ClockItemCase> {};

// A pair's one clock item is the current clock source: announced only
// outside the products whose pairs offer none, handed out to a buffer of
// one item by every product.
TEST_P(SubDeviceClockItemTest, APairHandsOutOnlyTheCurrentClockItem) {
  const ClockItemCase& c = GetParam();
  plugInterface(c.model, c.productID, 0);
  // A source other than 0 is set before the pair is made, so the item read below can't be confused
  // with the zero that the local variable starts with.
  driver->setProperty("clock source", 2u, 32);
  makeSubDevices({{'S', 0}});
  VQUSBAudioDevice* pair = subDevices[0];
  const AudioObjectPropertyAddress items{kAudioSelectorControlPropertyAvailableItems,
                                         kAudioObjectPropertyScopeGlobal, 0};
  // The announced size and the read are checked separately because they may disagree: the first
  // product announces 0 bytes and still hands out 4.
  EXPECT_EQ(size(pair, pair->GetClockControlID(), items), c.announced);
  std::vector<UInt8> bytes;
  // Eight bytes have room for two items, so getting four back shows that there is only one.
  ASSERT_EQ(read(pair, pair->GetClockControlID(), items, 8, bytes), 0);
  ASSERT_EQ(bytes.size(), 4u);
  UInt32 item = 0;
  std::memcpy(&item, bytes.data(), 4);
  EXPECT_EQ(item, 2u);
  // Three bytes can't hold an item. A list then succeeds with nothing in it, unlike a single
  // value, which fails with a size error when the buffer is short.
  ASSERT_EQ(read(pair, pair->GetClockControlID(), items, 3, bytes), 0);
  EXPECT_TRUE(bytes.empty());
}

const ClockItemCase kClockItemCases[] = {
    {"WithoutClockItems", "QK20", velmor_ids::kQK20ProductId, 0},
    {"OtherProduct", "TK7Y", velmor_ids::kTK7ZViewProductIds[2], 4},
};

INSTANTIATE_TEST_SUITE_P(Products, SubDeviceClockItemTest, testing::ValuesIn(kClockItemCases),
                         [](const testing::TestParamInfo<ClockItemCase>& info) {
                           return std::string(info.param.name);
                         });

// The kernel publishes channel names with the prefixes "In " and "Out ", yet none of them may
// appear here: the pair's own names win, and elements past its two channels read "NA".
TEST_F(SubDeviceEdgeTest, APairOutsideTheNamedGroupsHasFixedChannelNames) {
  plugInterface("TK7Y", velmor_ids::kTK7ZViewProductIds[2], kPublishChannelNames, Names("In "),
                Names("Out "));
  makeSubDevices({{'S', 0}});
  VQUSBAudioDevice* pair = subDevices[0];
  struct Case {
    UInt32 scope;
    UInt32 element;
    const char* name;
  };
  const Case pairCases[] = {
      {kInput, 2, "LOOPBACK R"}, {kInput, 3, "NA"}, {kOutput, 2, "PC OUT R"}, {kOutput, 9, "NA"}};
  for (const Case& c : pairCases) {
    SCOPED_TRACE(c.element);
    EXPECT_EQ(text(pair, kAudioObjectPropertyElementName, c.scope, c.element), c.name);
  }
}

// The two directions differ. Output elements read "N/A", with a slash unlike the pairs' "NA", even
// for element 7 beyond the pair, while input names come from the kernel.
TEST_F(SubDeviceEdgeTest, ThruNamesEveryOutputElementNA) {
  plugInterface("TK7Z", vqusbaudio::kDawThruModelIDs[0], kPublishChannelNames, Names("In "),
                Names("Out "));
  makeSubDevices({{'I', 1}});
  for (UInt32 element : {1u, 2u, 7u}) {
    EXPECT_EQ(text(subDevices[0], kAudioObjectPropertyElementName, kOutput, element), "N/A");
  }
  // This part starts at pair index 1, so its element 2 is the interface's channel 2 * 1 + 2 = 4.
  EXPECT_EQ(text(subDevices[0], kAudioObjectPropertyElementName, kInput, 2), "In 4");
}

// At a depth of 32 the multichannel part of the streaming, voice and aux
// interface lists a float and a non-mixable integer entry per available
// format, and announces the size of that list.
TEST_F(SubDeviceEdgeTest, TheAuxMultichannelListsTwoEntriesPerFormatAtDepth32) {
  plugInterface("LM2V", vqusbaudio::kStreamVoiceAuxModelIDs[0], 0);
  setStreamFormat(true, 8, 32, 32);
  makeSubDevices({{'A', 3}});
  VQUSBAudioDevice* multichannel = subDevices[0];
  // The number of formats is taken from the kernel stream itself, so the expected size follows the
  // simulated device instead of a fixed count.
  auto* formats =
      OSDynamicCast(OSArray, static_cast<IOService*>(engine->getInputStreams()->getObject(0))
                                 ->getProperty("IOAudioStreamAvailableFormats"));
  ASSERT_NE(formats, nullptr);
  const AudioObjectPropertyAddress list{kAudioStreamPropertyAvailableVirtualFormats, kGlobal, 0};
  std::vector<UInt8> bytes;
  // An entry is 56 bytes, a 40-byte stream description and a 16-byte rate range. The buffer takes
  // 16 entries, enough for eight formats at two entries each; with more formats the read would be
  // cut short and this test would fail.
  ASSERT_EQ(read(multichannel, multichannel->GetInputStreamID(), list, 56 * 16, bytes), 0);
  // Three available formats, for example, would give 3 * 2 * 56 = 336 bytes.
  EXPECT_EQ(bytes.size(), 56u * 2 * formats->getCount());
  EXPECT_EQ(size(multichannel, multichannel->GetInputStreamID(), list), bytes.size());
  std::vector<UInt32> flags;
  for (size_t at = 0; at < bytes.size(); at += 56) {
    AudioStreamRangedDescription entry{};
    // Each entry is copied out because the byte buffer is not an array of these structs.
    std::memcpy(&entry, bytes.data() + at, sizeof entry);
    flags.push_back(entry.mFormat.mFormatFlags);
  }
  // Stops the test before the first two flags are indexed in a list that is too short.
  ASSERT_GE(flags.size(), 2u);
  // The order matters too: the float entry precedes the non-mixable integer entry of the same
  // format.
  EXPECT_EQ(flags[0], kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked);
  EXPECT_EQ(flags[1], kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked |
                          kAudioFormatFlagIsNonMixable);
}

// Slice channels past the eighth continue their numbers as labels.
TEST_F(SubDeviceEdgeTest, TheGameLayoutLabelsEveryOutputChannel) {
  plugInterface("QK20", velmor_ids::kQK20ProductId, 0);
  // Twelve output channels leave ten for the multichannel part once the pair has taken two, which
  // puts two channels past the eighth.
  setStreamFormat(false, 12, 24, 32);
  makeSubDevices({{'S', 0}, {'A', 1}});
  std::vector<UInt8> bytes;
  ASSERT_EQ(read(subDevices[1], subDevices[1]->GetObjectID(),
                 {kAudioDevicePropertyPreferredChannelLayout, kOutput, 0}, 1024, bytes),
            0);
  // A layout is a 12-byte header followed by 20 bytes per channel description, so ten channels
  // need 212 bytes.
  ASSERT_EQ(bytes.size(), 12u + 20 * 10);
  std::vector<UInt32> labels;
  for (UInt32 channel = 0; channel < 10; ++channel) {
    UInt32 label = 0;
    // The label is the first field of a description, so channel 4, counted from 0, has its label
    // at byte 12 + 20 * 4 = 92.
    std::memcpy(&label, bytes.data() + 12 + 20 * channel, 4);
    labels.push_back(label);
  }
  // The first eight are Core Audio labels for left, right, center, LFE, the rear surround pair and
  // the surround pair. After that the label is the channel's own number in the part, 9 and 10.
  EXPECT_EQ(labels, (std::vector<UInt32>{1, 2, 3, 4, 33, 34, 5, 6, 9, 10}));
}

// Format lists and nominal rates have separate expectations because one sub-device can skip an
// entry without a rate in the first and keep it in the second.
struct RateListCase {
  const char* name;
  const char* model;
  UInt16 productID;
  std::vector<SubDeviceKind> layout;
  std::vector<Float64> formatRates;  // of the last sub-device's lists; 0: a zero-filled slot
  UInt32 formatFlags;                // of every 'pfta' entry with a rate
  std::vector<Float64> nominalRates;
};

void PrintTo(const RateListCase& inCase, std::ostream* os) {
  *os << inCase.name;
}

class SubDeviceRateListTest : public SubDeviceFixture,
                              public testing::WithParamInterface<RateListCase> {};

// The lists that hold one entry per available format keep an entry
// without a rate in its slot, zero-filled; the multichannel list of other
// products skips it, and the pairs and THRU list only the current rate.
// Every list announces the size of what a read hands out, and a buffer
// short of one more item gets only whole items.
TEST_P(SubDeviceRateListTest, AnEntryWithoutARateKeepsItsSlotOnlyWhereEachFormatHasOne) {
  const RateListCase& c = GetParam();
  plugInterface(c.model, c.productID, 0);
  // The entry without a rate sits in the middle, so dropping it would move 44100 up a slot and
  // keeping it leaves a visible gap.
  setAvailableRates({48000, 0, 44100});
  makeSubDevices(c.layout);
  // The layout's last sub-device is the one under test; those before it only provide its siblings.
  VQUSBAudioDevice* subDevice = subDevices.back();
  struct List {
    AudioObjectID object;
    AudioObjectPropertySelector selector;
    size_t itemSize;
    const std::vector<Float64>& rates;
  };
  const List lists[] = {
      {subDevice->GetObjectID(), kAudioDevicePropertyAvailableNominalSampleRates, 16,
       c.nominalRates},
      {subDevice->GetInputStreamID(), kAudioStreamPropertyAvailablePhysicalFormats, 56,
       c.formatRates},
      {subDevice->GetOutputStreamID(), kAudioStreamPropertyAvailablePhysicalFormats, 56,
       c.formatRates},
      {subDevice->GetOutputStreamID(), kAudioStreamPropertyAvailableVirtualFormats, 56,
       c.formatRates},
  };
  for (const List& list : lists) {
    SCOPED_TRACE(list.object);
    const AudioObjectPropertyAddress address{list.selector, kGlobal, 0};
    std::vector<UInt8> bytes;
    ASSERT_EQ(read(subDevice, list.object, address, 56 * 16, bytes), 0);
    // This has to stop the test on a mismatch, since the loop below reads items from the buffer by
    // the expected count.
    ASSERT_EQ(bytes.size(), list.itemSize * list.rates.size());
    EXPECT_EQ(size(subDevice, list.object, address), bytes.size());
    for (size_t i = 0; i < list.rates.size(); ++i) {
      const UInt8* item = bytes.data() + i * list.itemSize;
      if (list.rates[i] == 0) {
        EXPECT_EQ(std::vector<UInt8>(item, item + list.itemSize),
                  std::vector<UInt8>(list.itemSize, 0))
            << i;
        continue;
      }
      AudioValueRange range{};
      // The range is the last 16 bytes of either kind of item: at offset 0 in a 16-byte nominal
      // rate and at offset 40 in a 56-byte format.
      std::memcpy(&range, item + list.itemSize - sizeof range, sizeof range);
      EXPECT_EQ(range.mMinimum, list.rates[i]) << i;
      EXPECT_EQ(range.mMaximum, list.rates[i]) << i;
      // A nominal rate item is only a range, so there is no stream description to check in it.
      if (list.itemSize != 56) continue;
      AudioStreamBasicDescription format{};
      std::memcpy(&format, item, sizeof format);
      EXPECT_EQ(format.mSampleRate, list.rates[i]) << i;
      // The case's flags describe physical formats; entries of the virtual list are checked for
      // their rates alone.
      if (list.selector == kAudioStreamPropertyAvailablePhysicalFormats) {
        EXPECT_EQ(format.mFormatFlags, c.formatFlags) << i;
      }
    }
    std::vector<UInt8> fewer;
    // One byte short costs a whole item. Three formats take 168 bytes, and a buffer of 167 yields
    // two of them, 112 bytes; a list of one item yields none, still without an error.
    ASSERT_EQ(read(subDevice, list.object, address, UInt32(bytes.size() - 1), fewer), 0);
    EXPECT_EQ(fewer.size(), bytes.size() - list.itemSize);
    EXPECT_TRUE(std::equal(fewer.begin(), fewer.end(), bytes.begin()));
  }
}

// Must stay above the table, whose rows copy it: objects in one source file are initialized in the
// order they are defined.
const std::vector<Float64> kEveryEntry = {48000, 0, 44100};
// In the flags, 12 is signed integer and packed, 20 signed integer and aligned high. The last row
// is the one whose lists differ: two formats, but three nominal rates with the empty slot kept.
const RateListCase kRateListCases[] = {
    {"Daw", "TK7Z", vqusbaudio::kDawThruModelIDs[0], {{'D', 0}}, kEveryEntry, 12, kEveryEntry},
    {"Thru", "TK7Z", vqusbaudio::kDawThruModelIDs[0], {{'D', 0}, {'I', 1}}, {48000}, 20, {48000}},
    {"GameMultichannel",
     "QK20",
     velmor_ids::kQK20ProductId,
     {{'S', 0}, {'A', 1}},
     kEveryEntry,
     12,
     kEveryEntry},
    {"GamePair", "QK20", velmor_ids::kQK20ProductId, {{'S', 0}}, {48000}, 20, {48000}},
    {"OtherMultichannel",
     "TK7Y",
     velmor_ids::kTK7ZViewProductIds[2],
     {{'S', 0}, {'A', 1}},
     {48000, 44100},
     20,
     kEveryEntry},
};

INSTANTIATE_TEST_SUITE_P(Lists, SubDeviceRateListTest, testing::ValuesIn(kRateListCases),
                         [](const testing::TestParamInfo<RateListCase>& info) {
                           return std::string(info.param.name);
                         });

// Single values of the sub-devices' own readers fail with '!siz' one byte
// short of their size and fill exactly that size otherwise.
TEST_F(SubDeviceEdgeTest, EachSingleValueNeedsItsWholeSize) {
  plugInterface("TK7Z", vqusbaudio::kDawThruModelIDs[0], kPublishChannelNames, Names("In ", 6),
                Names("Out "));
  makeSubDevices({{'D', 0}, {'I', 1}});
  struct Case {
    size_t subDevice;
    char target;  // 'd' device, 'i' input stream, 'o' output stream
    AudioObjectPropertyAddress address;
    UInt32 size;
  };
  // Strings are handed out as 8-byte references, a stream description takes 40 bytes, and a layout
  // of two channels takes 12 + 20 * 2 = 52.
  const Case cases[] = {
      {0, 'd', {kAudioObjectPropertyName, kGlobal, 0}, 8},
      {0, 'd', {kAudioDevicePropertyModelUID, kGlobal, 0}, 8},
      {0, 'd', {kAudioObjectPropertyElementName, kOutput, 2}, 8},
      {0, 'd', {kAudioDevicePropertyPreferredChannelLayout, kInput, 0}, 52},
      {0, 'o', {kAudioStreamPropertyVirtualFormat, kGlobal, 0}, 40},
      {1, 'd', {kAudioDevicePropertyDeviceUID, kGlobal, 0}, 8},
      // THRU's input runs from channel 3 up to the "NA" of channel 6.
      {1, 'd', {kAudioDevicePropertyPreferredChannelLayout, kInput, 0}, 12 + 20 * 3},
      {1, 'd', {kAudioDevicePropertyPreferredChannelLayout, kOutput, 0}, 52},
      {1, 'i', {kAudioStreamPropertyPhysicalFormat, kGlobal, 0}, 40},
  };
  for (const Case& c : cases) {
    VQUSBAudioDevice* subDevice = subDevices[c.subDevice];
    const AudioObjectID object = c.target == 'd'   ? subDevice->GetObjectID()
                                 : c.target == 'i' ? subDevice->GetInputStreamID()
                                                   : subDevice->GetOutputStreamID();
    SCOPED_TRACE(std::to_string(c.subDevice) + c.target + " " + std::to_string(c.size));
    EXPECT_EQ(size(subDevice, object, c.address), c.size);
    std::vector<UInt8> bytes;
    EXPECT_EQ(read(subDevice, object, c.address, c.size - 1, bytes),
              kAudioHardwareBadPropertySizeError);
    // The eight spare bytes show that a larger buffer is not filled past the value.
    ASSERT_EQ(read(subDevice, object, c.address, c.size + 8, bytes), 0);
    EXPECT_EQ(bytes.size(), c.size);
    // The size alone marks the strings, whose reference the reader owns and must release. A new
    // case of eight bytes that is not a Core Foundation object must not reach this branch.
    if (c.size == sizeof(CFTypeRef)) {
      CFTypeRef handed = nullptr;
      std::memcpy(&handed, bytes.data(), sizeof handed);
      if (handed) CFRelease(handed);
    }
  }
}

// While the kernel publishes no rate, the lists of only the current rate
// keep their one slot, zero-filled, and announce it.
TEST_F(SubDeviceEdgeTest, TheCurrentRateListsKeepOneZeroSlotWhileTheRateIsUnknown) {
  plugInterface("TK7Z", vqusbaudio::kDawThruModelIDs[0], 0);
  // The dictionary replaces the rate the engine publishes. Each container retains what is put into
  // it, so the local references are released straight after.
  OSDictionary* rate = OSDictionary::withCapacity(1);
  OSNumber* zero = OSNumber::withNumber(0u, 32);
  rate->setObject("IOAudioSampleRateWholeNumber", zero);
  zero->release();
  engine->setProperty("IOAudioSampleRate", rate);
  rate->release();
  // Made after the rate is set to zero, so these sub-devices start out without a known rate. Both
  // are of kinds that list only the current rate.
  makeSubDevices({{'S', 0}, {'I', 1}});
  for (VQUSBAudioDevice* subDevice : subDevices) {
    // Confirms the starting condition; with a rate known, the zero slots below would mean
    // something else.
    ASSERT_EQ(subDevice->GetSampleRateShadow(), 0u);
    struct List {
      AudioObjectID object;
      AudioObjectPropertySelector selector;
      size_t itemSize;
    };
    const List lists[] = {
        {subDevice->GetObjectID(), kAudioDevicePropertyAvailableNominalSampleRates, 16},
        {subDevice->GetInputStreamID(), kAudioStreamPropertyAvailablePhysicalFormats, 56},
        {subDevice->GetOutputStreamID(), kAudioStreamPropertyAvailableVirtualFormats, 56},
    };
    for (const List& list : lists) {
      SCOPED_TRACE(list.object);
      const AudioObjectPropertyAddress address{list.selector, kGlobal, 0};
      EXPECT_EQ(size(subDevice, list.object, address), list.itemSize);
      std::vector<UInt8> bytes;
      // The buffer has room for four formats or fourteen nominal rates, so a single item coming
      // back is the list's own length and not a limit of the buffer.
      ASSERT_EQ(read(subDevice, list.object, address, 56 * 4, bytes), 0);
      EXPECT_EQ(bytes, std::vector<UInt8>(list.itemSize, 0));
    }
  }
}

// The sub-device's own reference to the kernel device goes with it.
TEST_F(SubDeviceEdgeTest, RemovedSubDevicesGiveBackEveryKernelReference) {
  plugInterface("LM2V", vqusbaudio::kStreamVoiceAuxModelIDs[0], 0);
  // The test's own handle counts in both readings, so it has to be held until after the last one.
  const io_service_t probe = copyKernelDevice();
  ASSERT_NE(probe, 0u);
  const uint32_t before = IOObjectGetUserRetainCount(probe);
  makeSubDevices({{'S', 0}, {'S', 1}, {'S', 2}, {'A', 3}});
  // Shows that the sub-devices do hold references; otherwise the final comparison would pass
  // without proving anything.
  EXPECT_GT(IOObjectGetUserRetainCount(probe), before);
  removeSubDevices();
  // Drained before the count, so a release still waiting on the queue is not taken for a lost
  // reference.
  DrainGlobalSerialQueue();
  EXPECT_EQ(IOObjectGetUserRetainCount(probe), before);
  IOObjectRelease(probe);
}

}  // namespace
}  // namespace halplugin_test
