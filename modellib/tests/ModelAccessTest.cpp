// The element access a recall and the observer scan go through, against their
// plain forms: reads and stores byte by byte, the clamp as CalcValue makes it,
// the limits as the property reads give them and the dirty walk as GetChNum and
// GetDirtyFlg make it.

#include <ModelLib/CsmdCore.h>
#include <ModelLib/SmdDataSet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <utility>
#include <vector>

namespace {

// Holds the quick access paths of the model and core classes to slow, plain versions of the same
// work. Each test sets up an image or a list of items, runs both forms on the same input and
// compares the answer code first, then the value or the changed bytes. Stores and dirty walks
// change state, so those tests keep two copies, one for each form, and compare them in full
// afterwards. Random contents come from fixed seeds, so a failure can be repeated.
const T_SMD_DATASET* const kDataSets[] = {&smd_DataSet_QK10, &smd_DataSet_QK20};

// The order of the checks is part of the contract: a bit pattern answers SMD_ERR even when its
// size is odd, and only then do an unknown kind or a size other than 1, 2 or 4 give
// SMD_ERR_STORAGE. On failure value is left alone.
int32_t plainRead(const T_SMD_ITEM& item, const uint8_t* image, uint32_t offset, int32_t* value) {
  if (item.kind == SMD_KIND_BITPATTERN) return SMD_ERR;
  if (item.kind != SMD_KIND_SIGNED && item.kind != SMD_KIND_UNSIGNED) return SMD_ERR_STORAGE;
  if (item.size != 1 && item.size != 2 && item.size != 4) return SMD_ERR_STORAGE;
  uint32_t raw = 0;
  // Lowest byte first, whatever the host's byte order: the bytes 34 12 give 0x1234.
  for (uint8_t i = 0; i < item.size; ++i) raw |= uint32_t(image[offset + i]) << (8 * i);
  // Widens the sign bit: the byte 0x80 reads as -128 when signed and as 128 when unsigned.
  // Four-byte items need no such step.
  if (item.kind == SMD_KIND_SIGNED && item.size == 1) raw = uint32_t(int32_t(int8_t(raw)));
  if (item.kind == SMD_KIND_SIGNED && item.size == 2) raw = uint32_t(int32_t(int16_t(raw)));
  *value = int32_t(raw);
  return SMD_OK;
}

// Returns 1 if at least one byte changed, otherwise 0. The kind plays no part. Size 0 writes
// nothing, and sizes above 4 write four bytes, because the value has no more.
int32_t plainStore(const T_SMD_ITEM& item, uint8_t* image, uint32_t offset, uint32_t value) {
  int32_t changed = 0;
  for (uint8_t i = 0; i < item.size && i < 4; ++i) {
    const auto byte = uint8_t(value >> (8 * i));
    // Compared before the write, as afterwards the two would be equal every time.
    if (image[offset + i] != byte) changed = 1;
    image[offset + i] = byte;
  }
  return changed;
}

TEST(ModelAccess, ReadsAndStoresMatchTheByteForm) {
  std::mt19937 random(7);
  std::vector<uint8_t> image(SMD_MIXER_SIZE);
  for (uint8_t& byte : image) byte = uint8_t(random());
  std::vector<uint8_t> plainImage = image;
  CsmdModel model(smd_DataSet_QK10, image.data(), SMD_MIXER_SIZE, 0);
  // Values on both sides of the one-byte, two-byte and sign limits, plus one whose four bytes all
  // differ, so that a wrong byte order shows.
  const uint32_t values[] = {0,      1,      0x7F,       0x80,       0xFF,      0x7FFF,
                             0x8000, 0xFFFF, 0x12345678, 0x80000000, 0xFFFFFFFF};
  for (uint8_t kind : {uint8_t(SMD_KIND_SIGNED), uint8_t(SMD_KIND_UNSIGNED),
                       uint8_t(SMD_KIND_BITPATTERN), uint8_t(3)}) {
    for (uint8_t size = 0; size <= 6; ++size) {
      T_SMD_ITEM item{};
      item.kind = kind;
      item.size = size;
      // The start, the middle and the last bytes of the image, where four bytes do not fit.
      for (uint32_t offset : {0u, 1001u, SMD_MIXER_SIZE - 4, SMD_MIXER_SIZE - 3, SMD_MIXER_SIZE - 2,
                              SMD_MIXER_SIZE - 1}) {
        // Skips items that would cross the end of the image, as ReadAt and StoreAt are given a
        // bare offset here and not one from Locate.
        if (offset + size > SMD_MIXER_SIZE) continue;
        for (uint32_t value : values) {
          int32_t read = 0;
          int32_t plainValue = 0;
          // Read before the store, so each round sees what the previous one left and the first
          // round sees random bytes.
          const int32_t answer = model.ReadAt(item, offset, &read);
          ASSERT_EQ(answer, plainRead(item, plainImage.data(), offset, &plainValue))
              << int(kind) << " " << int(size) << " " << offset;
          if (answer == SMD_OK) {
            EXPECT_EQ(read, plainValue) << int(size) << " " << offset;
          }
          ASSERT_EQ(model.StoreAt(item, offset, value),
                    plainStore(item, plainImage.data(), offset, value))
              << int(size) << " " << offset << " " << value;
          // Compares the entire image, so a store that is too wide and spills into its neighbours
          // is caught, not just a wrong value.
          ASSERT_EQ(image, plainImage) << int(size) << " " << offset << " " << value;
          // The same value again changes nothing.
          EXPECT_EQ(model.StoreAt(item, offset, value), 0);
        }
      }
    }
  }
}

TEST(ModelAccess, ClampedValueMatchesCalcValue) {
  std::vector<T_SMD_ITEM> items;
  for (const T_SMD_DATASET* dataSet : kDataSets) {
    for (uint32_t uid = 0; uid < SMD_ITEM_UID_MAX; ++uid) {
      const T_SMD_ITEM* item = dataSet->itemTbl[uid];
      // Copies the descriptors, since the made-up ones below have to live in the same list.
      if (item != nullptr && item->kind != SMD_KIND_BITPATTERN) items.push_back(*item);
    }
  }
  // Ranges no table holds: the whole of each kind, the upper half of the unsigned one.
  for (uint8_t size : {uint8_t(1), uint8_t(2), uint8_t(4)}) {
    // The upper limit comes before the lower one in this initialiser. In the unsigned items -1
    // stands for 0xFFFFFFFF, and the range from INT32_MIN to -2 means 0x80000000 to 0xFFFFFFFE.
    items.push_back({0, SMD_NO_ALIAS, size, SMD_KIND_SIGNED, 1, 0, 0, 0, 0, INT32_MAX, INT32_MIN, 0,
                     0, "signed"});
    items.push_back(
        {0, SMD_NO_ALIAS, size, SMD_KIND_UNSIGNED, 1, 0, 0, 0, 0, -1, 0, 0, 0, "unsigned"});
    items.push_back(
        {0, SMD_NO_ALIAS, size, SMD_KIND_UNSIGNED, 1, 0, 0, 0, 0, -2, INT32_MIN, 0, 0, "upper"});
  }
  for (const T_SMD_ITEM& item : items) {
    // Unsigned arithmetic wraps where int32_t would overflow, which low - 1 and high + 1 need at
    // the ends of the range. For 0 to 127 they give -1 and 128, with 63 as the midpoint. For the
    // full signed range the midpoint comes out as 0xFFFFFFFF, which is -1.
    const auto low = uint32_t(item.min);
    const auto high = uint32_t(item.max);
    const int32_t values[] = {INT32_MIN,
                              INT32_MIN + 1,
                              -1,
                              0,
                              1,
                              INT32_MAX - 1,
                              INT32_MAX,
                              item.min,
                              item.max,
                              int32_t(low - 1),
                              int32_t(high + 1),
                              int32_t(low + (high - low) / 2)};
    for (int32_t value : values) {
      int32_t calculated = value;
      // CalcValue works in place, so it gets a copy and value stays intact for ClampedValue.
      ASSERT_GE(CsmdCore::CalcValue(SMD_FLG_CLAMP, item, 0, &calculated), 0) << item.name;
      EXPECT_EQ(CsmdCore::ClampedValue(item, value), calculated)
          << item.name << " " << item.uid << " " << value;
    }
  }
}

TEST(ModelAccess, LimitsMatchThePropertyReads) {
  for (const T_SMD_DATASET* dataSet : kDataSets) {
    std::vector<uint8_t> image(SMD_MIXER_SIZE);
    CsmdCore core(*dataSet, image.data(), SMD_MIXER_SIZE, dataSet->modelNumber);
    const T_SMD_ITEM foreign{};
    // Null and a descriptor that is not from the data set must be refused alike by both forms. The
    // loop below adds further nulls, one for each uid without an item.
    std::vector<const T_SMD_ITEM*> items = {nullptr, &foreign};
    for (uint32_t uid = 0; uid < SMD_ITEM_UID_MAX; ++uid) items.push_back(core.Model().Item(uid));
    for (const T_SMD_ITEM* item : items) {
      int32_t minimum = 0;
      int32_t maximum = 0;
      int32_t plainMinimum = 0;
      int32_t plainMaximum = 0;
      const int32_t answer = core.GetLimits(item, &minimum, &maximum);
      // Property 4 is read as the lower limit and property 3, below, as the upper one.
      const int32_t plainAnswer = core.GetItemDataForFile(4, 0, &plainMinimum, item, 0);
      ASSERT_EQ(answer, plainAnswer);
      ASSERT_EQ(core.GetItemDataForFile(3, 0, &plainMaximum, item, 0), plainAnswer);
      // After a refusal there are no limits to compare, and the item may be null.
      if (answer < 0) continue;
      EXPECT_EQ(minimum, plainMinimum) << item->uid;
      EXPECT_EQ(maximum, plainMaximum) << item->uid;
    }
  }
}

// Over the whole image and one that ends inside the items, where the last
// elements lie within four bytes of its end or beyond it; for the first
// channels, the last, the one past it and every channel at once.
TEST(ModelAccess, ValuesMatchThePropertyRead) {
  for (const T_SMD_DATASET* dataSet : kDataSets) {
    for (uint32_t imageSize : {uint32_t(SMD_MIXER_SIZE), uint32_t(SMD_MIXER_SIZE / 2 + 1)}) {
      std::mt19937 random(11);
      std::vector<uint8_t> image(SMD_MIXER_SIZE);
      for (uint8_t& byte : image) byte = uint8_t(random());
      CsmdCore core(*dataSet, image.data(), imageSize, dataSet->modelNumber);
      const T_SMD_ITEM foreign{};
      std::vector<const T_SMD_ITEM*> items = {nullptr, &foreign};
      for (uint32_t uid = 0; uid < SMD_ITEM_UID_MAX; ++uid) items.push_back(core.Model().Item(uid));
      for (const T_SMD_ITEM* item : items) {
        // The count is asked only for an item the model owns; null and the foreign descriptor get
        // 0. Then channels - 1 wraps to 0xFFFF, which is in the list anyway.
        const uint16_t channels =
            item != nullptr && core.Model().Owns(item) ? core.Model().ChannelCount(*item) : 0;
        for (uint16_t channel : {uint16_t(0), uint16_t(1), uint16_t(2), uint16_t(3),
                                 uint16_t(channels - 1), channels, uint16_t(0xFFFF)}) {
          int32_t value = 0;
          int32_t plainValue = 0;
          const int32_t answer = core.GetValue(item, channel, &value);
          // Property 7 is the item's value. The answers must match exactly, error codes included.
          ASSERT_EQ(answer, core.GetItemData(7, 0, &plainValue, item, channel))
              << imageSize << " " << channel;
          if (answer >= 0) {
            EXPECT_EQ(value, plainValue) << imageSize << " " << item->uid << " " << channel;
          }
        }
      }
    }
  }
}

// Item() hands out only descriptors the engine owns, so a recall's walk needs no check.
TEST(ModelAccess, EveryItemIsOwned) {
  for (const T_SMD_DATASET* dataSet : kDataSets) {
    std::vector<uint8_t> image(SMD_MIXER_SIZE);
    CsmdModel model(*dataSet, image.data(), SMD_MIXER_SIZE, dataSet->modelNumber);
    for (uint32_t uid = 0; uid < SMD_ITEM_UID_MAX; ++uid) {
      const T_SMD_ITEM* item = model.Item(uid);
      if (item != nullptr) {
        EXPECT_TRUE(model.Owns(item)) << uid;
      }
    }
  }
}

// Each structure id finds its first row in the table, as a search from the start does.
TEST(ModelAccess, StructuresMatchASearchFromTheStart) {
  for (const T_SMD_DATASET* dataSet : kDataSets) {
    std::vector<uint8_t> image(SMD_MIXER_SIZE);
    CsmdModel model(*dataSet, image.data(), SMD_MIXER_SIZE, dataSet->modelNumber);
    uint16_t last = 0;
    // The row with id 0 ends the table, so 0 is no usable id. The largest id is needed for the
    // search range below.
    for (const T_SMD_STRARY_DEF* def = dataSet->strAryTbl; def->id != 0; ++def) {
      last = std::max(last, def->id);
    }
    // Starts at 0 and goes two past the largest id, so the end marker and unused ids are asked for
    // too. The 32-bit counter cannot wrap at the top of the 16-bit ids.
    for (uint32_t id = 0; id <= uint32_t(last) + 2; ++id) {
      const T_SMD_STRARY_DEF* first = nullptr;
      for (const T_SMD_STRARY_DEF* def = dataSet->strAryTbl; def->id != 0; ++def) {
        if (def->id == id) {
          first = def;
          // The first row with an id wins, should the table hold the id twice.
          break;
        }
      }
      // A row with no channels, too many channels or no stride counts as missing, and Structure
      // must then return null.
      const bool usable = first != nullptr && first->chNum != 0 &&
                          first->chNum <= CsmdModel::kMaxChannels && first->stride != 0;
      const T_SMD_STRARY* row = model.Structure(uint16_t(id));
      ASSERT_EQ(row != nullptr, usable) << id;
      if (row == nullptr) continue;
      EXPECT_EQ(row->id, first->id);
      EXPECT_EQ(row->chNum, first->chNum);
      EXPECT_EQ(row->stride, first->stride);
    }
  }
}

using Visits = std::vector<std::pair<uint16_t, uint16_t>>;

// The walk as GetChNum and GetDirtyFlg make it, item by item.
bool plainTakeDirty(CsmdCore& core, uint32_t task, uint32_t details, Visits* visits,
                    void (*changed)(CsmdCore&, uint16_t, uint16_t)) {
  bool any = false;
  for (uint16_t uid = 0; uid < SMD_ITEM_UID_MAX; ++uid) {
    const T_SMD_ITEM* item = core.Model().Item(uid);
    if (item == nullptr || (item->detailMask & details) == 0) continue;
    uint16_t channels = 0;
    core.GetChNum(item, &channels);
    for (uint16_t channel = 0; channel < channels; ++channel) {
      // Anything other than 1 counts as not dirty, including an error answer.
      if (core.GetDirtyFlg(task, channel, item) != 1) continue;
      any = true;
      visits->emplace_back(uid, channel);
      // Called in the middle of the walk, so marks it sets on later uids are met by the same walk
      // and marks it clears on the next channel are not.
      changed(core, uid, channel);
    }
  }
  return any;
}

// What an observer's callback may do: mark the next uid's channel for the
// walk still to come, and clear the next channel of its own uid.
void markAhead(CsmdCore& core, uint16_t uid, uint16_t channel) {
  // Sets bit 4, so this matters to the walk for task 4. DirtyWord may return null, for instance
  // past the last uid or channel, hence the tests.
  if (uint32_t* next = core.Model().DirtyWord(uint16_t(uid + 1), channel)) *next |= 1u << 4;
  if (uint32_t* same = core.Model().DirtyWord(uid, uint16_t(channel + 1))) *same &= ~(1u << 4);
}

// The plain case: the callback leaves the flags as they are.
void leave(CsmdCore&, uint16_t, uint16_t) {}

TEST(ModelAccess, DirtyWalkMatchesTheFlagReads) {
  for (const T_SMD_DATASET* dataSet : kDataSets) {
    for (auto changed : {&leave, &markAhead}) {
      // All detail bits, three single ones, and none, for which no item is selected and the walk
      // has to report nothing.
      for (uint32_t details : {0xFFFFFFFFu, 0x1u, 0x100u, 0x400000u, 0u}) {
        // Task 31 uses the top bit of a dirty word and 32 lies beyond it, where a plain shift of a
        // 32-bit value would be undefined.
        for (uint32_t task : {4u, 5u, 31u, 32u}) {
          std::vector<uint8_t> image(SMD_MIXER_SIZE);
          std::vector<uint8_t> plainImage(SMD_MIXER_SIZE);
          CsmdCore core(*dataSet, image.data(), SMD_MIXER_SIZE, dataSet->modelNumber);
          CsmdCore plain(*dataSet, plainImage.data(), SMD_MIXER_SIZE, dataSet->modelNumber);
          std::mt19937 random(task + details);
          for (uint16_t uid = 0; uid < SMD_ITEM_UID_MAX; ++uid) {
            // Also fills the channels an item does not have, so a walk that goes one channel too
            // far would find a flag there and be noticed.
            for (uint16_t channel = 0; channel < CsmdModel::kMaxChannels; ++channel) {
              // Combining two draws leaves about a quarter of the bits set, which gives a mix of
              // dirty and clean channels. The same word goes to both cores.
              const uint32_t word = random() & random();
              *core.Model().DirtyWord(uid, channel) = word;
              *plain.Model().DirtyWord(uid, channel) = word;
            }
          }
          Visits visits;
          Visits plainVisits;
          const bool any = core.Model().TakeDirtyItems(task, details, [&](uint16_t u, uint16_t c) {
            visits.emplace_back(u, c);
            changed(core, u, c);
          });
          // Runs the plain walk as well, and so must come before the visits are compared.
          EXPECT_EQ(any, plainTakeDirty(plain, task, details, &plainVisits, changed));
          EXPECT_EQ(visits, plainVisits) << details << " " << task;
          // Compares every word, including those of uids the detail mask left out, so a flag
          // changed without a visit is found.
          for (uint16_t uid = 0; uid < SMD_ITEM_UID_MAX; ++uid) {
            for (uint16_t channel = 0; channel < CsmdModel::kMaxChannels; ++channel) {
              ASSERT_EQ(*core.Model().DirtyWord(uid, channel),
                        *plain.Model().DirtyWord(uid, channel))
                  << uid << " " << channel;
            }
          }
        }
      }
    }
  }
}

}  // namespace
