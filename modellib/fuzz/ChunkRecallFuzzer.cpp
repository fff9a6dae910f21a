// Recalls arbitrary bytes as a chunk file into an initialised image. Whatever the input,
// the recall must stay inside the buffer, answer one of its result codes, and leave
// every element of every item readable and inside the item's range.

#include <ModelLib/CsmdApi.h>
#include <ModelLib/SmdDataSet.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "ChunkRecallInput.h"

namespace {

void checkRanges(CsmdApi& api) {
  for (uint16_t uid = 0; uid < SMD_ITEM_UID_MAX; ++uid) {
    const T_SMD_ITEM* item = api.Item(uid);
    if (item == nullptr) continue;
    uint16_t channels = 0;
    api.GetChNum(item, &channels);
    for (uint16_t channel = 0; channel < channels; ++channel) {
      for (uint16_t index = 0; index < smd_ElementCount(*item); ++index) {
        int32_t value = 0;
        if (api.GetItemData(7, index, &value, item, channel) < 0) std::abort();
        if (value < item->min || value > item->max) std::abort();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kChunkRecallSelectorBytes) return 0;
  const ChunkRecallCase& c = kChunkRecallCases[data[0] % kChunkRecallCaseCount];
  const uint16_t channel = kChunkRecallChannels[data[1] % 4];
  const uint32_t migrations = data[2] & 0x3F;
  // An exact-size copy, so reading one byte past the file is caught.
  std::vector<uint8_t> file(data + kChunkRecallSelectorBytes, data + size);
  // One engine for every input, its image reset from the initialised one: the recall
  // depends only on the image, so each input starts from the same state.
  static std::array<uint8_t, SMD_MIXER_SIZE> image{};
  static CsmdApi api(smd_DataSet_QK20, image.data(), SMD_MIXER_SIZE, 1);
  static const std::array<uint8_t, SMD_MIXER_SIZE> initial = image;
  image = initial;
  const int32_t result =
      api.RecallFileData(file.data(), uint32_t(file.size()), c.name, 6, channel, 0, migrations);
  if (result != 0 && result != SMD_RECALL_CHANGED && result != SMD_ERR_NO_CHUNK &&
      result != SMD_ERR_FILE_UID && result != SMD_ERR_FILE_FORMAT) {
    std::abort();
  }
  checkRanges(api);
  return 0;
}
