/*
 * Maps object ids to providers and routes each client call to the provider behind its id. A call
 * looks its object up with find, which copies the shared pointer under lock_, and then runs the
 * provider with the lock released, so a provider may call back into the registry. Publishing and
 * unpublishing change the list under lock_ and report it afterwards through listeners_, which
 * calls clients on its own thread. While a DeviceListChange lives, those reports are held back and
 * merged into one. Where both locks are needed, lock_ is taken before the listeners' own.
 */
#include <PlatformCoreAudio/AudioObjectRegistry.h>

#include <algorithm>

#include "AudioSystemObject.h"

namespace platform::coreaudio {

namespace {

constexpr AudioObjectPropertyAddress kDevicesAddress = {kAudioHardwarePropertyDevices,
                                                        kAudioObjectPropertyScopeGlobal,
                                                        kAudioObjectPropertyElementMain};

}  // namespace

// A static local is initialised once even if several threads make the first call together.
AudioObjectRegistry& AudioObjectRegistry::shared() {
  // Never destroyed: clients may still ask while the process exits.
  static auto* registry = new AudioObjectRegistry;
  return *registry;
}

// The system object gets a reference to a registry still under construction, which works because
// its constructor only stores it.
AudioObjectRegistry::AudioObjectRegistry() : system_(std::make_shared<AudioSystemObject>(*this)) {}

AudioObjectID AudioObjectRegistry::publishDevice(std::shared_ptr<AudioObjectProvider> device) {
  if (device == nullptr) return kAudioObjectUnknown;
  AudioObjectID id;
  {
    std::lock_guard lock(lock_);
    id = nextId_++;
    devices_.emplace_back(id, std::move(device));
  }
  // Called after the block has released lock_, because devicesChanged takes it again.
  devicesChanged();
  return id;
}

bool AudioObjectRegistry::unpublish(AudioObjectID id) {
  {
    std::lock_guard lock(lock_);
    const auto found = std::find_if(devices_.begin(), devices_.end(),
                                    [id](const auto& entry) { return entry.first == id; });
    if (found == devices_.end()) return false;
    // A call already under way on the device holds its own reference from find, so the provider
    // outlives this erase until that call returns.
    devices_.erase(found);
    std::erase_if(refusals_, [id](const Refusal& r) { return r.object == id; });
    // Done under the same lock as the erase: addListener checks the id under lock_, so it either
    // runs before and is cleaned up here, or runs after and finds no device.
    listeners_.removeObject(id);
  }
  devicesChanged();
  return true;
}

std::vector<AudioObjectID> AudioObjectRegistry::devices() const {
  std::lock_guard lock(lock_);
  std::vector<AudioObjectID> ids;
  ids.reserve(devices_.size());
  for (const auto& entry : devices_) ids.push_back(entry.first);
  return ids;
}

void AudioObjectRegistry::devicesChanged() {
  {
    std::lock_guard lock(lock_);
    // Inside a batch only the fact of a change is noted; the end of the last open DeviceListChange
    // reports it.
    if (listChanges_ > 0) {
      listChangedMeanwhile_ = true;
      return;
    }
  }
  listeners_.notify(kAudioObjectSystemObject, std::span(&kDevicesAddress, 1));
}

// Batches may overlap, as they are counted: with two open and three devices published, the count
// goes 2, 1, 0 and clients hear of one change at the end.
AudioObjectRegistry::DeviceListChange::DeviceListChange(AudioObjectRegistry& registry)
    : registry_(registry) {
  std::lock_guard lock(registry_.lock_);
  ++registry_.listChanges_;
}

AudioObjectRegistry::DeviceListChange::~DeviceListChange() {
  bool changed = false;
  {
    std::lock_guard lock(registry_.lock_);
    // The swap takes the flag and clears it in one step, so a later batch without changes reports
    // nothing.
    if (--registry_.listChanges_ == 0) std::swap(changed, registry_.listChangedMeanwhile_);
  }
  // Outside the lock, and through devicesChanged rather than straight to the listeners: if another
  // batch has opened since, the report moves on to that one.
  if (changed) registry_.devicesChanged();
}

void AudioObjectRegistry::propertiesChanged(AudioObjectID id,
                                            std::span<const AudioObjectPropertyAddress> addresses) {
  // The id is not checked; a report for an object without listeners is queued and calls nobody.
  listeners_.notify(id, addresses);
}

void AudioObjectRegistry::drainNotifications() {
  listeners_.drain();
}

size_t AudioObjectRegistry::listenerCount() {
  return listeners_.count();
}

void AudioObjectRegistry::refuseListeners(AudioObjectID id, AudioObjectPropertySelector selector,
                                          OSStatus status) {
  std::lock_guard lock(lock_);
  // The earlier entry for this object and selector goes first, so a new status replaces it and
  // kAudioHardwareNoError simply lifts the refusal. Listeners already registered are left alone.
  std::erase_if(refusals_,
                [&](const Refusal& r) { return r.object == id && r.selector == selector; });
  // An unpublished id gets no entry, since unpublish, which clears them, would not come for it.
  if (status != kAudioHardwareNoError && isPublished(id)) {
    refusals_.push_back({id, selector, status});
  }
}

// Needs lock_ held by the caller. The first entry that fits wins: a wildcard refusal recorded
// before one for the exact selector decides the status.
OSStatus AudioObjectRegistry::refusal(AudioObjectID id,
                                      AudioObjectPropertySelector selector) const {
  for (const Refusal& r : refusals_) {
    if (r.object == id &&
        (r.selector == selector || r.selector == kAudioObjectPropertySelectorWildcard)) {
      return r.status;
    }
  }
  return kAudioHardwareNoError;
}

// Needs lock_ held by the caller. It looks at devices only, so addListener tests for the system
// object separately.
bool AudioObjectRegistry::isPublished(AudioObjectID id) const {
  return std::any_of(devices_.begin(), devices_.end(),
                     [id](const auto& entry) { return entry.first == id; });
}

std::shared_ptr<AudioObjectProvider> AudioObjectRegistry::find(AudioObjectID id) const {
  // No lock is needed here, as system_ is set in the constructor and not replaced by the code
  // here.
  if (id == kAudioObjectSystemObject) return system_;
  std::lock_guard lock(lock_);
  for (const auto& entry : devices_) {
    if (entry.first == id) return entry.second;
  }
  return nullptr;
}

bool AudioObjectRegistry::hasProperty(AudioObjectID id,
                                      const AudioObjectPropertyAddress& address) const {
  const auto object = find(id);
  return object != nullptr && object->hasProperty(address);
}

OSStatus AudioObjectRegistry::isPropertySettable(AudioObjectID id,
                                                 const AudioObjectPropertyAddress& address,
                                                 Boolean& settable) const {
  const auto object = find(id);
  if (object == nullptr) return kAudioHardwareBadObjectError;
  // Asked first so that a missing property is told apart from one that exists but cannot be set.
  if (!object->hasProperty(address)) return kAudioHardwareUnknownPropertyError;
  return object->isPropertySettable(address, settable);
}

OSStatus AudioObjectRegistry::getPropertyDataSize(AudioObjectID id,
                                                  const AudioObjectPropertyAddress& address,
                                                  UInt32 qualifierSize, const void* qualifier,
                                                  UInt32& dataSize) const {
  const auto object = find(id);
  if (object == nullptr) return kAudioHardwareBadObjectError;
  return object->getPropertyDataSize(address, qualifierSize, qualifier, dataSize);
}

OSStatus AudioObjectRegistry::getPropertyData(AudioObjectID id,
                                              const AudioObjectPropertyAddress& address,
                                              UInt32 qualifierSize, const void* qualifier,
                                              UInt32& ioDataSize, void* data) const {
  const auto object = find(id);
  if (object == nullptr) return kAudioHardwareBadObjectError;
  return object->getPropertyData(address, qualifierSize, qualifier, ioDataSize, data);
}

OSStatus AudioObjectRegistry::setPropertyData(AudioObjectID id,
                                              const AudioObjectPropertyAddress& address,
                                              UInt32 qualifierSize, const void* qualifier,
                                              UInt32 dataSize, const void* data) {
  const auto object = find(id);
  if (object == nullptr) return kAudioHardwareBadObjectError;
  // The checks go from object to property to settable, so the provider's setter is reached only
  // for a property it has and says can be set. Whether the data has the right size is for the
  // setter to decide.
  if (!object->hasProperty(address)) return kAudioHardwareUnknownPropertyError;
  Boolean settable = false;
  const OSStatus status = object->isPropertySettable(address, settable);
  if (status != kAudioHardwareNoError) return status;
  if (!settable) return kAudioHardwareUnsupportedOperationError;
  return object->setPropertyData(address, qualifierSize, qualifier, dataSize, data);
}

OSStatus AudioObjectRegistry::addListener(AudioObjectID id,
                                          const AudioObjectPropertyAddress& address,
                                          AudioObjectPropertyListenerProc listener,
                                          void* clientData) {
  // Under the lock, so a device that goes meanwhile keeps no listener.
  std::lock_guard lock(lock_);
  if (id != kAudioObjectSystemObject && !isPublished(id)) return kAudioHardwareBadObjectError;
  const OSStatus refused = refusal(id, address.mSelector);
  if (refused != kAudioHardwareNoError) return refused;
  // The result is ignored: adding the same listener twice succeeds both times but keeps one entry,
  // so a single remove ends it.
  listeners_.add(id, address, listener, clientData);
  return kAudioHardwareNoError;
}

// Runs without lock_ while it waits for a call in progress; a listener that calls back into the
// registry needs that lock, and the two would wait for each other.
OSStatus AudioObjectRegistry::removeListener(AudioObjectID id,
                                             const AudioObjectPropertyAddress& address,
                                             AudioObjectPropertyListenerProc listener,
                                             void* clientData) {
  // Also for a device already gone: a call of the listener may still be in
  // progress, and the client frees its data once this returns.
  const bool removed = listeners_.remove(id, address, listener, clientData);
  // Looked up only after the removal, so a device that has gone changes the answer but not the
  // cleanup.
  if (find(id) == nullptr) return kAudioHardwareBadObjectError;
  return removed ? kAudioHardwareNoError : kAudioHardwareUnknownPropertyError;
}

OSStatus AudioObjectRegistry::createIOProcID(AudioObjectID id, AudioDeviceIOProc proc,
                                             void* clientData, AudioDeviceIOProcID& procId) {
  const auto object = find(id);
  if (object == nullptr) return kAudioHardwareBadObjectError;
  // The id goes along because the provider is not told by publishDevice itself under which id it
  // was listed.
  return object->createIOProcID(id, proc, clientData, procId);
}

OSStatus AudioObjectRegistry::destroyIOProcID(AudioObjectID id, AudioDeviceIOProcID procId) {
  const auto object = find(id);
  if (object == nullptr) return kAudioHardwareBadObjectError;
  return object->destroyIOProcID(procId);
}

OSStatus AudioObjectRegistry::start(AudioObjectID id, AudioDeviceIOProcID procId) {
  const auto object = find(id);
  if (object == nullptr) return kAudioHardwareBadObjectError;
  return object->start(procId);
}

OSStatus AudioObjectRegistry::stop(AudioObjectID id, AudioDeviceIOProcID procId) {
  const auto object = find(id);
  if (object == nullptr) return kAudioHardwareBadObjectError;
  return object->stop(procId);
}

}  // namespace platform::coreaudio
