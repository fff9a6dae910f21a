// updater_reply_seeds <folder>: writes the example replies of every form, one
// file each, as the reply fuzzer's seeds.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "UpdaterReplies.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: updater_reply_seeds <folder>\n");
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
  return 0;
}
