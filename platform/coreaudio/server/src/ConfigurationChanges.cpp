#include "ConfigurationChanges.h"

#include <algorithm>

namespace platform::coreaudio {

ConfigurationChanges::ConfigurationChanges(dispatch_queue_t queue) : m_queue(queue) {
  dispatch_retain(m_queue);
}

ConfigurationChanges::~ConfigurationChanges() {
  dispatch_release(m_queue);
}

ConfigurationChanges::Device& ConfigurationChanges::entry(AudioObjectID device) const {
  auto found = std::find_if(m_devices.begin(), m_devices.end(),
                            [&](const Device& known) { return known.id == device; });
  if (found != m_devices.end()) return *found;
  return m_devices.emplace_back(Device{device});
}

std::uint64_t ConfigurationChanges::mark(AudioObjectID device) const {
  std::lock_guard lock(m_lock);
  return entry(device).next + 1;
}

std::uint64_t ConfigurationChanges::requested(AudioObjectID device) {
  std::lock_guard lock(m_lock);
  return ++entry(device).next;
}

void ConfigurationChanges::performed(AudioObjectID device, std::uint64_t number, OSStatus status) {
  if (status == kAudioHardwareNoError) return;
  std::lock_guard lock(m_lock);
  Device& known = entry(device);
  known.failed = number;
  known.status = status;
}

OSStatus ConfigurationChanges::awaitSince(AudioObjectID device, std::uint64_t mark) const {
  // The queue makes the changes in the order they were asked for.
  dispatch_sync_f(m_queue, nullptr, [](void*) {});
  std::lock_guard lock(m_lock);
  const Device& known = entry(device);
  return known.failed >= mark ? known.status : kAudioHardwareNoError;
}

}  // namespace platform::coreaudio
