#pragma once
// The key tables of one model plug-in, constant data of the plug-in that
// IModelInfo hands out. Each model's library defines its own.

#include <ModelLib/ModelMeterKeys.h>
#include <ModelLib/SmdParameterKeys.h>

#include <array>
#include <cstdint>

struct ModelPrmKey {
  const char* key;
  uint16_t id;     // first parameter id (item uid)
  uint16_t count;  // consecutive parameter ids, one per bus
};

struct ModelNumSpec {
  const char* key;
  const uint16_t* values;
  uint16_t count;
};

struct ModelStrSpec {
  const char* key;
  const char* const* texts;
  uint16_t count;
};

inline constexpr uint16_t kNumSpecCount = 32;
inline constexpr uint16_t kStrSpecCount = 17;

extern const std::array<ModelPrmKey, kParameterKeyCount> g_prmids;
extern const std::array<ModelNumSpec, kNumSpecCount> g_specs;
extern const std::array<ModelStrSpec, kStrSpecCount> g_strings;
