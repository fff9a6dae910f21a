// updater_reply_seeds <folder> [<delivery folder>]: writes the example
// replies of every form, one file each, as the reply fuzzer's seeds; and, for
// the delivery fuzzer, all of them in one stream behind a few piece lengths.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "UpdaterReplies.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: updater_reply_seeds <folder> [<delivery folder>]\n");
    return 2;
  }
  const std::filesystem::path folder(argv[1]);
  std::filesystem::create_directories(folder);
  int index = 0;
  for (const updatertest::Bytes& reply : updatertest::exampleReplies()) {
    std::ofstream out(folder / ("reply-" + std::to_string(index++)), std::ios::binary);
    out.write(reinterpret_cast<const char*>(reply.data()), std::streamsize(reply.size()));
    if (!out) return 1;
  }
  if (argc == 2) return 0;
  const std::filesystem::path deliveries(argv[2]);
  std::filesystem::create_directories(deliveries);
  for (const uint8_t piece : {0, 1, 7, 255}) {
    updatertest::Bytes stream{piece};
    for (const updatertest::Bytes& reply : updatertest::exampleReplies()) {
      stream = updatertest::concat(stream, reply);
    }
    std::ofstream out(deliveries / ("delivery-" + std::to_string(piece)), std::ios::binary);
    out.write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
    if (!out) return 1;
  }
  return 0;
}
