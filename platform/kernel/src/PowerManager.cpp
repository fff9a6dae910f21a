/*
 * Tracks a wanted and a current power state for each service and brings the two together on one
 * thread. Requests, sleep and wake only change what is wanted and post the entry; the target is
 * worked out when the entry runs, so several quick changes can end in one driver call. mutex_
 * guards the entries and the sleep flag and is free during that call, so a driver may make a new
 * request from it.
 */
#include "PowerManager.h"

#include <PlatformKernel/PowerManagement.h>

namespace platform::kernel {

PowerManager& PowerManager::instance() {
  static PowerManager manager;
  return manager;
}

unsigned long PowerManager::targetOf(const Entry& entry) const {
  // Sleep hides the desired state without overwriting it: a desired 2 gives 0 while asleep and 2
  // again after the wake.
  return asleep_ ? 0 : entry.desired;
}

void PowerManager::add(IOService* service, IOService* driver, unsigned long numberOfStates) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (entries_.count(service)) return;
  Entry* entry = new Entry;
  entry->manager = this;
  service->retain();
  entry->service = service;
  entry->driver = driver;
  entry->numberOfStates = numberOfStates;
  // A new driver is brought to its highest state first.
  entry->desired = numberOfStates - 1;
  entries_[service] = entry;
  thread_.post(entry);
}

IOReturn PowerManager::request(IOService* service, unsigned long ordinal) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = entries_.find(service);
  if (it == entries_.end()) return kIOReturnNotReady;
  Entry* entry = it->second;
  if (ordinal >= entry->numberOfStates) return kIOReturnBadArgument;
  entry->desired = ordinal;
  if (targetOf(*entry) != entry->current) thread_.post(entry);
  return kIOReturnSuccess;
}

void PowerManager::Entry::run() {
  unsigned long target;
  {
    std::lock_guard<std::mutex> lock(manager->mutex_);
    target = manager->targetOf(*this);
    // current starts at the largest unsigned long, so a first run with target 0 still reaches the
    // driver.
    if (target == current) return;
    current = target;
  }
  driver->setPowerState(target, service);
}

void PowerManager::remove(IOService* service) {
  Entry* entry;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(service);
    if (it == entries_.end()) return;
    entry = it->second;
    entries_.erase(it);
  }
  // The entry has already left the map, so no new post can follow. A queued run is taken off and a
  // running one is waited for, which is why the delete comes last.
  thread_.remove(entry);
  thread_.waitFor(entry);
  // The last reference may be this one; the entry is gone from the tree by now.
  entry->service->release();
  delete entry;
}

void PowerManager::systemSleep() {
  std::lock_guard<std::mutex> lock(mutex_);
  asleep_ = true;
  for (auto& [service, entry] : entries_) thread_.post(entry);
}

void PowerManager::systemWake() {
  std::lock_guard<std::mutex> lock(mutex_);
  asleep_ = false;
  for (auto& [service, entry] : entries_) thread_.post(entry);
}

void PowerManager::settle() {
  thread_.drain();
}

namespace power {

void systemSleep() {
  PowerManager::instance().systemSleep();
}
void systemWake() {
  PowerManager::instance().systemWake();
}
void settle() {
  PowerManager::instance().settle();
}

}  // namespace power

}  // namespace platform::kernel
