#pragma once
// The product-id groups that change what a device publishes. Which models
// belong to a group is configuration of the build's product ids.

#include <MacTypes.h>
#include <VelmorDeviceIds.h>

#include <algorithm>
#include <iterator>

namespace vqusbaudio {

// The input stream publishes only its virtual channels.
inline constexpr UInt32 kVirtualInputModelID = velmor_ids::kTK9XProductId;
// One format-list entry per available format, every entry signed integer.
inline constexpr UInt32 kAltFormatListModelIDs[] = {velmor_ids::kTK3ProductId,
                                                    velmor_ids::kTK5YProductId};

// The groups that choose a split device's sub-devices, their names and
// their channel labels.
inline constexpr UInt32 kDawThruModelIDs[] = {velmor_ids::kTK7ZViewProductIds[0],
                                              velmor_ids::kTK7ZViewProductIds[1]};
inline constexpr UInt32 kStreamVoiceModelIDs[] = {
    kVirtualInputModelID, velmor_ids::kDJ7AudioViewProductIds[0],
    velmor_ids::kDJ7AudioViewProductIds[1], velmor_ids::kDJ7AudioViewProductIds[2]};
inline constexpr UInt32 kStreamVoiceAuxModelIDs[] = {velmor_ids::kDJ7AudioViewProductIds[3]};
inline constexpr UInt32 kGameVoiceModelIDs[] = {velmor_ids::kQK10ProductId,
                                                velmor_ids::kQK20ProductId};

template <size_t N>
bool IsInGroup(const UInt32 (&inGroup)[N], UInt32 inProductID) {
  return std::find(std::begin(inGroup), std::end(inGroup), inProductID) != std::end(inGroup);
}

inline bool IsAltFormatListModel(UInt32 inProductID) {
  return IsInGroup(kAltFormatListModelIDs, inProductID);
}
inline bool IsDawThruModel(UInt32 inProductID) {
  return IsInGroup(kDawThruModelIDs, inProductID);
}
inline bool IsStreamVoiceModel(UInt32 inProductID) {
  return IsInGroup(kStreamVoiceModelIDs, inProductID);
}
inline bool IsStreamVoiceAuxModel(UInt32 inProductID) {
  return IsInGroup(kStreamVoiceAuxModelIDs, inProductID);
}
inline bool IsGameVoiceModel(UInt32 inProductID) {
  return IsInGroup(kGameVoiceModelIDs, inProductID);
}
// System pairs of these offer no clock-source item.
inline bool IsNoClockItemsModel(UInt32 inProductID) {
  return (IsStreamVoiceModel(inProductID) && inProductID != kVirtualInputModelID) ||
         IsStreamVoiceAuxModel(inProductID) || IsGameVoiceModel(inProductID);
}

}  // namespace vqusbaudio
