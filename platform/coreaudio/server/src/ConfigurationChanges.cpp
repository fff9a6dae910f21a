/*
 * Numbers configuration changes per device and remembers the last failure, so that a caller can
 * take a mark, make its set and then learn from awaitSince whether a change numbered from that
 * mark failed.
 */
#include "ConfigurationChanges.h"

#include <algorithm>

namespace platform::coreaudio {

ConfigurationChanges::ConfigurationChanges(dispatch_queue_t queue) : queue_(queue) {
  dispatch_retain(queue_);
}

ConfigurationChanges::~ConfigurationChanges() {
  dispatch_release(queue_);
}

ConfigurationChanges::Device& ConfigurationChanges::entry(AudioObjectID device) const {
  auto found = std::find_if(devices_.begin(), devices_.end(),
                            [&](const Device& known) { return known.id == device; });
  if (found != devices_.end()) return *found;
  return devices_.emplace_back(Device{device});
}

std::uint64_t ConfigurationChanges::mark(AudioObjectID device) const {
  std::lock_guard lock(lock_);
  // With next at 4 the mark is 5, the number requested() gives out next: a failure kept as 5 then
  // counts, while one kept as 4 is older and does not.
  return entry(device).next + 1;
}

std::uint64_t ConfigurationChanges::requested(AudioObjectID device) {
  std::lock_guard lock(lock_);
  return ++entry(device).next;
}

void ConfigurationChanges::performed(AudioObjectID device, std::uint64_t number, OSStatus status) {
  if (status == kAudioHardwareNoError) return;
  std::lock_guard lock(lock_);
  Device& known = entry(device);
  known.failed = number;
  known.status = status;
}

OSStatus ConfigurationChanges::awaitSince(AudioObjectID device, std::uint64_t mark) const {
  // The queue makes the changes in the order they were asked for.
  dispatch_sync_f(queue_, nullptr, [](void*) {});
  // Taken only after the wait: performed() needs lock_ on the queue, so holding it while waiting
  // would deadlock.
  std::lock_guard lock(lock_);
  const Device& known = entry(device);
  return known.failed >= mark ? known.status : kAudioHardwareNoError;
}

}  // namespace platform::coreaudio
