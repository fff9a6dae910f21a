/*
 * Turns system paths into fixed-size FSRefs and back through one process-wide table that only
 * grows. makeFSRef numbers a path when it first sees it and writes the marker and number into the
 * ref; pathOfFSRef checks the marker, then looks the number up. One mutex guards both containers,
 * which must change together.
 */
#include "FSRefTable.h"

#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace coreservices {

namespace {

constexpr char kMarker[8] = {'V', 'Q', 'F', 'S', 'R', 'E', 'F', '1'};

struct Table {
  std::mutex mutex;
  std::vector<std::string> paths;
  std::unordered_map<std::string, uint64_t> numbers;
};

// Never destroyed: FSRefs may be used until the process ends.
Table& table() {
  static Table& instance = *new Table;
  return instance;
}

}  // namespace

void makeFSRef(const std::string& systemPath, FSRef* ref) {
  Table& t = table();
  uint64_t number;
  {
    std::lock_guard lock(t.mutex);
    // The number offered is the current path count: with two paths stored, a new one gets 2 and
    // lands at paths[2], while a known path keeps its old number.
    auto [it, added] = t.numbers.try_emplace(systemPath, t.paths.size());
    if (added) t.paths.push_back(systemPath);
    number = it->second;
  }
  std::memset(ref->hidden, 0, sizeof ref->hidden);
  std::memcpy(ref->hidden, kMarker, sizeof kMarker);
  std::memcpy(ref->hidden + sizeof kMarker, &number, sizeof number);
}

std::optional<std::string> pathOfFSRef(const FSRef* ref) {
  if (ref == nullptr || std::memcmp(ref->hidden, kMarker, sizeof kMarker) != 0) return {};
  uint64_t number;
  std::memcpy(&number, ref->hidden + sizeof kMarker, sizeof number);
  Table& t = table();
  std::lock_guard lock(t.mutex);
  if (number >= t.paths.size()) return {};
  return t.paths[number];
}

}  // namespace coreservices
