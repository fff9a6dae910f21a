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

inline bool IsAltFormatListModel(UInt32 inProductID) {
  return std::find(std::begin(kAltFormatListModelIDs), std::end(kAltFormatListModelIDs),
                   inProductID) != std::end(kAltFormatListModelIDs);
}

}  // namespace vqusbaudio
