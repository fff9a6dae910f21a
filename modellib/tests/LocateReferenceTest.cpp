// Where the engine finds an element, against the search written out: the
// structure row found by walking the data set's table from its start, the
// channel's stride and the element's size added, the image's end checked.
// Every item of every model, every channel up to one past the last, every
// index up to one past the last, and an image cut short.

#include <ModelLib/CsmdModel.h>
#include <gtest/gtest.h>

#include <vector>

#include "EngineFixture.h"

namespace {

const T_SMD_STRARY_DEF* firstRow(const T_SMD_DATASET& dataSet, uint16_t id) {
  for (const T_SMD_STRARY_DEF* row = dataSet.strAryTbl; row->id != 0; ++row) {
    if (row->id == id) return row;
  }
  return nullptr;
}

int32_t straightforwardLocate(const T_SMD_DATASET& dataSet, uint32_t imageSize,
                              const T_SMD_ITEM& item, uint16_t channel, uint16_t index,
                              uint32_t* offset) {
  uint64_t at = item.location;
  if (item.strId != 0) {
    const T_SMD_STRARY_DEF* row = firstRow(dataSet, item.strId);
    if (row == nullptr || row->chNum == 0 || row->chNum > CsmdModel::kMaxChannels ||
        row->stride == 0 || channel >= row->chNum) {
      return SMD_ERR;
    }
    at += uint64_t(channel) * row->stride;
  } else if (channel != 0) {
    return SMD_ERR;
  }
  if (item.count & SMD_COUNT_ARRAY) {
    if (index >= smd_ElementCount(item)) return SMD_ERR;
    at += uint64_t(index) * item.size;
  }
  if (at + item.size > imageSize) return SMD_ERR_STORAGE;
  *offset = uint32_t(at);
  return SMD_OK;
}

class LocateReference : public testing::TestWithParam<const T_SMD_DATASET*> {};

TEST_P(LocateReference, MatchesTheSearchWrittenOut) {
  const T_SMD_DATASET& dataSet = *GetParam();
  std::vector<uint8_t> image(SMD_MIXER_SIZE);
  for (uint32_t imageSize : {uint32_t(SMD_MIXER_SIZE), uint32_t(SMD_MIXER_SIZE / 2)}) {
    CsmdModel model(dataSet, image.data(), imageSize, 0);
    for (uint16_t uid = 0; uid < SMD_ITEM_UID_MAX; ++uid) {
      const T_SMD_ITEM* item = model.Item(uid);
      if (item == nullptr) continue;
      const T_SMD_STRARY_DEF* row = item->strId != 0 ? firstRow(dataSet, item->strId) : nullptr;
      const uint16_t channels = row != nullptr ? row->chNum : 1;
      EXPECT_EQ(model.Structure(item->strId) != nullptr,
                row != nullptr && row->chNum != 0 && row->chNum <= CsmdModel::kMaxChannels &&
                    row->stride != 0)
          << item->name;
      for (uint16_t channel = 0; channel <= channels; ++channel) {
        for (uint16_t index = 0; index <= smd_ElementCount(*item); ++index) {
          uint32_t offset = 0xFFFFFFFF;
          uint32_t expectedOffset = 0xFFFFFFFF;
          const int32_t located = model.Locate(item, channel, index, &offset);
          const int32_t expected =
              straightforwardLocate(dataSet, imageSize, *item, channel, index, &expectedOffset);
          ASSERT_EQ(located, expected) << item->name << " ch " << channel << " idx " << index;
          ASSERT_EQ(offset, expectedOffset) << item->name << " ch " << channel << " idx " << index;
        }
      }
    }
  }
  // Ids no row has.
  CsmdModel model(dataSet, image.data(), SMD_MIXER_SIZE, 0);
  for (uint16_t id : {uint16_t(0), uint16_t(0xFFFF)}) {
    EXPECT_EQ(model.Structure(id), nullptr) << id;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, LocateReference, testing::ValuesIn(kDataSets), modelName);

}  // namespace
