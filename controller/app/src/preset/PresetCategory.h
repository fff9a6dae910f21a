#pragma once
// The preset categories: the folder below a root, where a list is taken
// from, and which area of the mixer a save takes and names.

#include <QString>
#include <optional>

#include "GmPreset.h"
#include "PresetArea.h"

inline constexpr const char* kMicInputPath = "/Velmor/QK/Presets/01 Mic Input";
inline constexpr const char* kMicEffectPath = "/Velmor/QK/Presets/01 Mic Effect";
inline constexpr const char* kGameEffectPath = "/Velmor/QK/Presets/01 Game Effect";
inline constexpr const char* kMonitorEqPath = "/Velmor/QK/Presets/01 Monitor EQ";

struct PresetCategory {
  enum class Listing { Vendor, User, VendorThenUser, None };
  const char* path;
  Listing listing;
  // The area a save of the category takes; none for the listing-only ones.
  std::optional<PresetArea::Kind> saved;
};

inline constexpr PresetCategory kPresetCategories[] = {
    {kMonitorEqPath, PresetCategory::Listing::Vendor, std::nullopt},
    {kMonitorEqPath, PresetCategory::Listing::User, std::nullopt},
    {kGameEffectPath, PresetCategory::Listing::Vendor, std::nullopt},
    {kGameEffectPath, PresetCategory::Listing::User, std::nullopt},
    {kMicEffectPath, PresetCategory::Listing::VendorThenUser, PresetArea::VoicePreset},
    {kMicInputPath, PresetCategory::Listing::VendorThenUser, PresetArea::MicEq},
    {kGameEffectPath, PresetCategory::Listing::None, PresetArea::GameEffect},
    {kMonitorEqPath, PresetCategory::Listing::None, PresetArea::MonitorEq},
};

// Null for a value outside the enumeration.
inline const PresetCategory* presetCategory(GmPreset::CATEGORY_OF_PresetType type) {
  const int index = int(type);
  return index >= 0 && index < int(std::size(kPresetCategories)) ? &kPresetCategories[index]
                                                                 : nullptr;
}
