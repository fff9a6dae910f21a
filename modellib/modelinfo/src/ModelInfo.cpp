/*
 * Answers lookups in two steps: a Get...Index call scans a table for a key text and yields its
 * position, and the matching Get...Data call turns that position into the entry's fields. The
 * tables are constant and the methods keep no state, so a position stays good between calls. A
 * caller can also skip the keys and walk from 0 up to the Count... result. Outputs are written
 * only after the checks pass, so a false return leaves them as they were.
 */
#include <ModelConfig.h>
#include <ModelLib/ModelInfo.h>
#include <ModelLib/ModelInfoTables.h>

#include <cstring>

namespace {

// The position of key in a table whose entries carry it as .key.
template <class Table>
bool findKey(const Table& table, uint16_t* index, const char* key) {
  if (index == nullptr || key == nullptr) return false;
  // The first match wins if a key occurs twice. The uint16_t counter can end the loop only for
  // tables of at most 65535 entries, and strcmp needs a non-null key in each entry.
  for (uint16_t i = 0; i < std::size(table); ++i) {
    if (std::strcmp(table[i].key, key) == 0) {
      *index = i;
      return true;
    }
  }
  return false;
}

}  // namespace

bool ModelInfo::GetProductID(uint16_t* vendor, uint16_t* product, int index) {
  // With a count of 1, only index 0 passes; the index is signed, so negative values need their own
  // test.
  if (vendor == nullptr || product == nullptr || index < 0 || index >= CountProductID()) {
    return false;
  }
  *vendor = model_config::kUsbVendorId;
  *product = model_config::kUsbProductId;
  return true;
}

uint16_t ModelInfo::CountProductID() {
  return 1;
}

bool ModelInfo::GetPrmIndex(uint16_t* index, const char* key) {
  return findKey(g_prmids, index, key);
}

bool ModelInfo::GetPrmData(uint16_t* id, uint16_t* count, uint16_t index) {
  if (id == nullptr || count == nullptr || index >= g_prmids.size()) return false;
  *id = g_prmids[index].id;
  *count = g_prmids[index].count;
  return true;
}

uint16_t ModelInfo::CountPrmData() {
  return uint16_t(g_prmids.size());
}

bool ModelInfo::GetMeterIndex(uint16_t* index, const char* key) {
  return findKey(g_meterids, index, key);
}

bool ModelInfo::GetMeterData(uint16_t* start, uint16_t* count, uint16_t index) {
  if (start == nullptr || count == nullptr || index >= kMeterKeyCount) return false;
  *start = g_meterids[index].start;
  *count = g_meterids[index].count;
  return true;
}

uint16_t ModelInfo::CountMeterData() {
  return kMeterKeyCount;
}

bool ModelInfo::GetNumSpecIndex(uint16_t* index, const char* key) {
  return findKey(g_specs, index, key);
}

bool ModelInfo::GetNumSpecData(const uint16_t** values, uint16_t* count, uint16_t index) {
  if (values == nullptr || count == nullptr || index >= g_specs.size()) return false;
  *values = g_specs[index].values;
  *count = g_specs[index].count;
  return true;
}

uint16_t ModelInfo::CountNumSpecData() {
  return uint16_t(g_specs.size());
}

bool ModelInfo::GetStrSpecIndex(uint16_t* index, const char* key) {
  return findKey(g_strings, index, key);
}

bool ModelInfo::GetStrSpecData(const char* const** strings, uint16_t* count, uint16_t index) {
  if (strings == nullptr || count == nullptr || index >= g_strings.size()) return false;
  *strings = g_strings[index].texts;
  *count = g_strings[index].count;
  return true;
}

uint16_t ModelInfo::CountStrSpecData() {
  return uint16_t(g_strings.size());
}
