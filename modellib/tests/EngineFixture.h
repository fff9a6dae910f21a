/*
 * Puts a CsmdApi and the byte image it works on into one object, so a test can write through the
 * engine and then check its answers or the raw bytes. Edits go in through set and come back
 * through value, while takeDirty and takeDetail drain the change marks, which reading clears. A
 * test calls clearFlags first so that it sees marks from its own edits alone. The data set list
 * and modelName serve the parameterized suites.
 */
#pragma once
// An engine over its own image, for one model's data set.

#include <ModelLib/CsmdApi.h>
#include <ModelLib/SmdDataSet.h>
#include <ModelLib/SmdUid.h>

#include <array>
#include <string>
#include <vector>

struct TestEngine {
  explicit TestEngine(const T_SMD_DATASET& set)
      : dataSet(set), api(set, image.data(), SMD_MIXER_SIZE, set.modelNumber) {}

  const T_SMD_ITEM* item(uint16_t uid) const { return api.Item(uid); }

  int32_t value(uint16_t uid, uint16_t channel = 0, uint16_t index = 0) {
    int32_t v = -1;
    EXPECT_GE(api.GetItemData(7, index, &v, item(uid), channel), 0) << uid;
    return v;
  }

  // A user edit: clamped, seen by every task.
  int32_t set(uint16_t uid, int32_t v, uint16_t channel = 0, uint16_t flags = SMD_FLG_CLAMP,
              uint16_t taskFlags = SMD_TASKFLG_OWN | SMD_TASKFLG_OTHERS) {
    return api.SetItemData(flags, taskFlags, 0, &v, item(uid), channel);
  }

  // The dirty word of an item's channel as the bits GetDirtyFlg answers (reading clears them).
  uint32_t takeDirty(uint16_t uid, uint16_t channel = 0) {
    uint32_t word = 0;
    // Task n answers into bit n, so marks for tasks 4, 5, 6 and 8 come back as 0x170.
    for (uint32_t task = 0; task < 32; ++task) {
      if (api.GetDirtyFlg(task, channel, item(uid)) == 1) word |= 1u << task;
    }
    return word;
  }

  uint32_t takeDetail(uint32_t task) {
    uint32_t bits = 0;
    api.GetDetailFlg(task, &bits);
    return bits;
  }

  void clearFlags() {
    for (uint16_t uid = 0; uid < SMD_ITEM_UID_MAX; ++uid) {
      if (item(uid) == nullptr) continue;
      uint16_t channels = 0;
      api.GetChNum(item(uid), &channels);
      for (uint16_t c = 0; c < channels; ++c) takeDirty(uid, c);
    }
    for (uint32_t task : {4u, 5u, 6u}) takeDetail(task);
    uint8_t bitmap[4];
    // Task 6 is left out because GetChChgAsgn refuses it.
    for (uint32_t task : {4u, 5u}) {
      for (uint16_t structure : {1, 2}) api.GetChChgAsgn(task, bitmap, nullptr, structure);
    }
  }

  std::string name(uint16_t uid, uint16_t channel = 0) {
    std::string text;
    for (uint16_t i = 0; i < 128; ++i) text.push_back(char(value(uid, channel, i)));
    return text;
  }

  const T_SMD_DATASET& dataSet;
  std::array<uint8_t, SMD_MIXER_SIZE> image{};
  // Declared after image, since members initialize in this order: the bytes are zeroed before the
  // engine's constructor gets the pointer.
  CsmdApi api;
};

// A stored factory name: byte 1, the text, zero bytes up to 128.
inline std::string factoryName(const std::string& text) {
  std::string stored = "\x01" + text;
  stored.resize(128, '\0');
  return stored;
}

inline const T_SMD_DATASET* const kDataSets[] = {&smd_DataSet_QK10, &smd_DataSet_QK20};

inline std::string modelName(const testing::TestParamInfo<const T_SMD_DATASET*>& info) {
  return info.param->modelName;
}
