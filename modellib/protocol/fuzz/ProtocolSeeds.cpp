// modellib_protocol_seeds <folder>: one seed per worked command and reply
// example, each behind a piece-size byte, and one stream of all of them.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/CommandExamples.h"
#include "support/ReplyExamples.h"

namespace {

// The leading byte is the one the split fuzzer reads as its delivery size less one. The result is
// false if the file could not be opened or a write failed.
bool writeSeed(const std::filesystem::path& file, uint8_t piece, const protocoltest::Bytes& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.put(char(piece));
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: modellib_protocol_seeds <folder>\n");
    return 2;
  }
  const std::filesystem::path folder(argv[1]);
  std::filesystem::create_directories(folder);
  protocoltest::Bytes stream;
  int index = 0;
  // The running index carries on from commands to replies, so no message file overwrites another.
  // The byte 0xFF means deliveries of 256 bytes.
  auto add = [&](const protocoltest::Bytes& message) {
    stream.insert(stream.end(), message.begin(), message.end());
    return writeSeed(folder / ("message-" + std::to_string(index++)), 0xFF, message);
  };
  for (const auto& example : protocoltest::commandExamples()) {
    if (!add(example.bytes)) return 1;
  }
  for (const auto& example : protocoltest::replyExamples()) {
    if (!add(example.message)) return 1;
  }
  // The byte 6 means deliveries of 7 bytes, so messages in the joined stream can be cut across
  // deliveries.
  return writeSeed(folder / "stream", 6, stream) ? 0 : 1;
}
