/*
 * Keeps pairs of ids under one lock, where setting an id first drops the pair it had, so that the
 * linear search in find meets at most one match.
 */
#include "PublishedIds.h"

#include <algorithm>

namespace platform::coreaudio {

void PublishedIds::set(AudioObjectID driverId, AudioObjectID publishedId) {
  std::lock_guard lock(lock_);
  // Without this a second set would leave the older pair in front, and find would go on returning
  // it.
  std::erase_if(ids_, [&](const auto& entry) { return entry.first == driverId; });
  ids_.emplace_back(driverId, publishedId);
}

void PublishedIds::remove(AudioObjectID driverId) {
  std::lock_guard lock(lock_);
  std::erase_if(ids_, [&](const auto& entry) { return entry.first == driverId; });
}

AudioObjectID PublishedIds::find(AudioObjectID driverId) const {
  std::lock_guard lock(lock_);
  const auto found = std::find_if(ids_.begin(), ids_.end(),
                                  [&](const auto& entry) { return entry.first == driverId; });
  return found == ids_.end() ? AudioObjectID(kAudioObjectUnknown) : found->second;
}

}  // namespace platform::coreaudio
