// Writes the seed corpus of the chunk-recall fuzzer: every list as the engine writes
// it, for every channel it is used with, in both byte orders, and the same files
// marked as older versions.

#include <ModelLib/CsmdApi.h>
#include <ModelLib/SmdDataSet.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "ChunkBytes.h"
#include "ChunkRecallInput.h"

namespace {

// The three selector bytes come first, in the order the fuzzer reads them. A file that cannot be
// opened is skipped without a message, so the folder has to exist beforehand.
void save(const std::string& folder, const std::string& name, uint8_t selector, uint8_t channel,
          uint8_t migrations, const Bytes& file) {
  Bytes input{selector, channel, migrations};
  input.insert(input.end(), file.begin(), file.end());
  const std::string path = folder + "/" + name;
  if (FILE* out = std::fopen(path.c_str(), "wb")) {
    std::fwrite(input.data(), 1, input.size(), out);
    std::fclose(out);
  }
}

// Expects a little-endian file. The first header is 32 bytes with its payload size at offset 28,
// so a payload of 100 bytes puts the second header at 132. Both carry the version at offset 24;
// 10201 is 0x27D9 and is stored as D9 27 00 00.
void setVersion(Bytes& file, int32_t version) {
  const size_t dataHeader =
      32 + (file[28] | file[29] << 8 | file[30] << 16 | size_t(file[31]) << 24);
  for (size_t header : {size_t(0), dataHeader}) {
    for (int i = 0; i < 4; ++i) file[header + 24 + i] = uint8_t(uint32_t(version) >> (8 * i));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  std::array<uint8_t, SMD_MIXER_SIZE> image{};
  CsmdApi api(smd_DataSet_QK20, image.data(), SMD_MIXER_SIZE, 1);
  for (uint8_t selector = 0; selector < kChunkRecallCaseCount; ++selector) {
    const ChunkRecallCase& c = kChunkRecallCases[selector];
    for (uint8_t channel = 0; channel < 4; ++channel) {
      uint32_t size = 0;
      // A negative result means this list has no file for the channel, so no seed is written for
      // the pair.
      if (api.GetCnvFileDataSize(&size, SMD_CHUNK_VERSION, c.list, kChunkRecallChannels[channel]) <
          0) {
        continue;
      }
      Bytes file(size);
      api.GetCnvFileData(file.data(), size, c.name, 0, SMD_CHUNK_VERSION, c.list,
                         kChunkRecallChannels[channel]);
      const std::string stem = std::to_string(selector) + "-" + std::to_string(channel);
      // 0x15 and 0x2A set alternate bits of the six-bit migration mask and together cover all six;
      // the older-version seed below uses 0x3F, which is all of them at once.
      save(folder, stem + "-le", selector, channel, 0x15, file);
      save(folder, stem + "-be", selector, channel, 0x2A, toBigEndian(file));
      Bytes old = file;
      setVersion(old, 10201);
      save(folder, stem + "-10201", selector, channel, 0x3F, old);
    }
    uint32_t size = 0;
    // Here the engine itself writes the older version instead of having the number patched in.
    // Channel byte 0 in the saved seed selects 0xFFFF, the same channel the file is written for.
    api.GetCnvFileDataSize(&size, 10099, c.list, 0xFFFF);
    Bytes untyped(size);
    api.GetCnvFileData(untyped.data(), size, c.name, 0, 10099, c.list, 0xFFFF);
    save(folder, std::to_string(selector) + "-10099", selector, 0, 0x15, untyped);
  }
  return 0;
}
