#pragma once
// The product ids by which the plug-in picks the form of a device's
// identifier and whether it looks for its Core Audio device.

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace bulklib {

// The split interfaces whose multichannel or DAW sub-device carries ":ASIO":
// the two game-voice models, the stream-voice model with an AUX pair, the two
// DAW/THRU models and one more interface.
inline constexpr uint16_t kAsioUIDModelIDs[] = {0x0210, 0x0211, 0x0212, 0x0213, 0x0214, 0x0215};
// The stream-voice models, split only from firmware 0x0230 on.
inline constexpr uint16_t kAsioUIDFirmwareModelIDs[] = {0x0220, 0x0221, 0x0222, 0x0223};
inline constexpr uint16_t kAsioUIDFirmwareFirstRelease = 0x0230;
// The interface whose Core Audio device is not looked up.
inline constexpr uint16_t kNoAudioLookupModelID = 0x0240;

template <class Ids>
constexpr bool isIn(const Ids& ids, uint16_t productID) {
  return std::find(std::begin(ids), std::end(ids), productID) != std::end(ids);
}

}  // namespace bulklib
