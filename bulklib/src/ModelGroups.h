#pragma once
// The product ids by which the plug-in picks the form of a device's
// identifier and whether it looks for its Core Audio device, made from the
// audio server plug-in's groups, whose split devices carry the ":ASIO"
// sub-device.

#include <VQUSBAudioModelGroups.h>
#include <VelmorDeviceIds.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace bulklib {

// The split devices whose multichannel or DAW sub-device carries ":ASIO":
// the two game-voice mixers, the stream-voice model with an AUX pair, the two
// DAW/THRU models and one more interface.
inline constexpr uint16_t kAsioUIDModelIDs[] = {
    vqusbaudio::kGameVoiceModelIDs[0],      vqusbaudio::kGameVoiceModelIDs[1],
    vqusbaudio::kStreamVoiceAuxModelIDs[0], vqusbaudio::kDawThruModelIDs[0],
    vqusbaudio::kDawThruModelIDs[1],        velmor_ids::kTK7ZViewProductIds[2]};
// The stream-voice models, split only from firmware 0x0230 on.
inline constexpr uint16_t kAsioUIDFirmwareModelIDs[] = {
    vqusbaudio::kStreamVoiceModelIDs[0], vqusbaudio::kStreamVoiceModelIDs[1],
    vqusbaudio::kStreamVoiceModelIDs[2], vqusbaudio::kStreamVoiceModelIDs[3]};
inline constexpr uint16_t kAsioUIDFirmwareFirstRelease = 0x0230;
// The interface whose Core Audio device is not looked up.
inline constexpr uint16_t kNoAudioLookupModelID = velmor_ids::kTK7ZViewProductIds[3];

static_assert(std::size(vqusbaudio::kGameVoiceModelIDs) == 2 &&
                  std::size(vqusbaudio::kStreamVoiceAuxModelIDs) == 1 &&
                  std::size(vqusbaudio::kDawThruModelIDs) == 2 &&
                  std::size(vqusbaudio::kStreamVoiceModelIDs) == 4,
              "the identifier groups list every id of the plug-in's groups");

template <class Ids>
constexpr bool isIn(const Ids& ids, uint16_t productID) {
  return std::find(std::begin(ids), std::end(ids), productID) != std::end(ids);
}

}  // namespace bulklib
