#include "PublishedIds.h"

#include <algorithm>

namespace platform::coreaudio {

void PublishedIds::set(AudioObjectID driverId, AudioObjectID publishedId) {
  std::lock_guard lock(m_lock);
  std::erase_if(m_ids, [&](const auto& entry) { return entry.first == driverId; });
  m_ids.emplace_back(driverId, publishedId);
}

void PublishedIds::remove(AudioObjectID driverId) {
  std::lock_guard lock(m_lock);
  std::erase_if(m_ids, [&](const auto& entry) { return entry.first == driverId; });
}

AudioObjectID PublishedIds::find(AudioObjectID driverId) const {
  std::lock_guard lock(m_lock);
  const auto found = std::find_if(m_ids.begin(), m_ids.end(),
                                  [&](const auto& entry) { return entry.first == driverId; });
  return found == m_ids.end() ? AudioObjectID(kAudioObjectUnknown) : found->second;
}

}  // namespace platform::coreaudio
