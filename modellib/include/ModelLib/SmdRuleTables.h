#pragma once
// The value rows that the binaural reverb type and game-effect type rules load,
// generated from modellib/data. Row r holds the values of items firstUid to
// firstUid + itemCount - 1 for type r.

#include <cstdint>

constexpr uint16_t SMD_RULE_ROWS_MAX = 7;
constexpr uint16_t SMD_RULE_ITEMS_MAX = 54;

struct T_SMD_RULE_TABLE {
  uint16_t firstUid;
  uint16_t itemCount;
  uint16_t rowCount;
  int32_t values[SMD_RULE_ROWS_MAX][SMD_RULE_ITEMS_MAX];
};

extern const T_SMD_RULE_TABLE smd_VoiceBinrRevTypeTable;
extern const T_SMD_RULE_TABLE smd_GameBinrRevTypeTable;
extern const T_SMD_RULE_TABLE smd_GameFxTable;
