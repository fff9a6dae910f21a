#pragma once
// Records of the parameter value texts; the tables themselves are generated
// from modellib/data/value_texts.csv (ModelLib/PJTables.h).

#include <cstdint>

namespace PJ {

// The display texts of the values first to first + count - 1.
struct TextTable {
  int32_t first;
  int32_t count;
  const char* const* texts;

  // Null outside the table.
  const char* text(int32_t value) const {
    return value >= first && value - first < count ? texts[value - first] : nullptr;
  }
};

// What several parameters share: their texts and the unit the numbers are in.
// The unit explains the texts and is never part of them.
struct Record {
  const TextTable* table;
  const char* unit;
};

}  // namespace PJ
