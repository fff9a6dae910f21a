/*
 * Presents one device of a loaded plug-in to clients and drives its IO. Property requests are
 * sorted by kindOf and then refused, answered here, or passed to the driver, with stream formats
 * redirected to a stream and device ids translated. Start, stop, suspend and shutdown change flags
 * under lock_ and leave it to updateRunning to bring the driver into line with them. A thread made
 * at the first successful start then times cycles by the driver's zero time stamps; each reads
 * input, calls the started procs and writes the mix. Both locks are released around calls into the
 * driver; objectsLock_ may be taken while lock_ is held, so not the other way round.
 */
#include "PlugInDevice.h"

#include <CoreAudio/AudioHardware.h>
#include <PlatformClock/PlatformClock.h>
#include <PlatformCoreAudio/AudioObjectRegistry.h>
#include <mach/mach_init.h>
#include <mach/thread_act.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DriverProperty.h"
#include "PlatformCoreAudio/AudioServer.h"
#include "PlugInCall.h"

namespace clk = platform::clock;

namespace platform::coreaudio {

namespace {

constexpr AudioObjectPropertySelector kNominalSampleRate = 0x6E737274;  // 'nsrt'
constexpr AudioObjectPropertySelector kSafetyOffset = 0x73616674;       // 'saft'

// The id a client gets is a serial number cast to the pointer type, with no function behind it, so
// it must not be called. Registering the same proc twice therefore gives two distinct ids. A
// serial of 0 would read as the null id, which start and stop take to mean the device itself, and
// calling_ uses 0 for no call under way.
AudioDeviceIOProcID idOf(std::uintptr_t serial) {
  return reinterpret_cast<AudioDeviceIOProcID>(serial);
}

bool isDeviceScope(AudioObjectPropertyScope scope) {
  return scope == kAudioObjectPropertyScopeInput || scope == kAudioObjectPropertyScopeOutput;
}

}  // namespace

// The object lists are read during construction, so the driver must already be able to answer
// property calls. The IO thread consults manualCycles while it runs, so the flag has to outlive
// that thread.
PlugInDevice::PlugInDevice(AudioServerPlugInDriverRef driver, AudioObjectID driverId,
                           AudioObjectRegistry& registry, const std::atomic<bool>& manualCycles,
                           std::shared_ptr<const PublishedIds> published,
                           std::shared_ptr<ConfigurationChanges> changes)
    : driver_(driver),
      driverId_(driverId),
      registry_(registry),
      manual_(manualCycles),
      published_(std::move(published)),
      changes_(std::move(changes)) {
  readObjects();
}

PlugInDevice::~PlugInDevice() {
  shutDown();
}

// Stops the IO, then ends the thread. Clearing the procs and the device's own start first makes
// wantsIO false, so updateRunning stops the driver; quit_ then keeps a later start from running it
// again. A second call finds nothing running and no thread to join, so the destructor can follow
// an explicit shutdown.
void PlugInDevice::shutDown() {
  std::unique_lock lock(lock_);
  procs_.clear();
  deviceStarted_ = false;
  updateRunning(lock);
  quit_ = true;
  clk::notifyAll(wake_);
  // Waited for on the clock before the join: this runs on the server's
  // queue too, which the virtual clock must see waiting. Never on the IO
  // thread itself: the plug-in retires its devices before it drops them.
  if (thread_.joinable()) clk::wait(lock, wake_, [&] { return threadEnded_; });
  // The ending thread still holds the lock when it sets threadEnded_ and gives it up as it
  // returns, so joining with the lock held could block both.
  lock.unlock();
  if (thread_.joinable()) thread_.join();
}

// The driver is asked before the lock is taken, and the three lists are swapped in together, so a
// reader sees either the old set or the new one. A list that cannot be read becomes empty.
void PlugInDevice::readObjects() {
  auto input =
      readDriverIds(driver_, driverId_, kAudioDevicePropertyStreams, kAudioObjectPropertyScopeInput)
          .value_or(std::vector<AudioObjectID>{});
  auto output = readDriverIds(driver_, driverId_, kAudioDevicePropertyStreams,
                              kAudioObjectPropertyScopeOutput)
                    .value_or(std::vector<AudioObjectID>{});
  auto controls = readDriverIds(driver_, driverId_, kAudioObjectPropertyControlList,
                                kAudioObjectPropertyScopeGlobal)
                      .value_or(std::vector<AudioObjectID>{});
  std::lock_guard lock(objectsLock_);
  inputStreams_ = std::move(input);
  outputStreams_ = std::move(output);
  controls_ = std::move(controls);
}

// True for the device itself and for the streams and controls found by the last readObjects; an
// object the driver has added since then is not recognised until the lists are read again.
bool PlugInDevice::owns(AudioObjectID driverObject) const {
  if (driverObject == driverId_) return true;
  std::lock_guard lock(objectsLock_);
  for (const auto* list : {&inputStreams_, &outputStreams_, &controls_}) {
    if (std::find(list->begin(), list->end(), driverObject) != list->end()) return true;
  }
  return false;
}

// Any scope other than input selects the output list. kAudioObjectUnknown means that side has no
// streams.
AudioObjectID PlugInDevice::firstStream(AudioObjectPropertyScope scope) const {
  std::lock_guard lock(objectsLock_);
  const auto& list = scope == kAudioObjectPropertyScopeInput ? inputStreams_ : outputStreams_;
  if (list.empty()) return kAudioObjectUnknown;
  return list.front();
}

// A stream has no input or output side of its own, so the device's scope and element are replaced
// by the global scope and main element before the driver is asked.
AudioObjectPropertyAddress PlugInDevice::streamAddress(const AudioObjectPropertyAddress& address) {
  return {address.mSelector, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain};
}

// Decides who answers a property; the five property methods all branch on this, so a selector
// moved here changes them together. Hidden selectors list the driver's own object ids, which are
// not translated for clients. HostMade ones are answered from the server's state without asking
// the driver.
PlugInDevice::Kind PlugInDevice::kindOf(const AudioObjectPropertyAddress& address) const {
  switch (address.mSelector) {
    case kAudioDevicePropertyStreams:
    case kAudioObjectPropertyControlList:
    case kAudioObjectPropertyOwnedObjects:
      return Kind::Hidden;
    case kAudioDevicePropertyDeviceIsRunningSomewhere:
    case kAudioDevicePropertyDeviceHasChanged:
    case kAudioDevicePropertyHogMode:
      return Kind::HostMade;
    // The device's stream format shares this selector code with the stream's virtual format. Asked
    // in input or output scope it goes to the first stream of that side; in any other scope it
    // goes to the device unchanged.
    case kAudioStreamPropertyVirtualFormat:
      return isDeviceScope(address.mScope) ? Kind::StreamFormat : Kind::Driver;
    case kAudioDevicePropertyRelatedDevices:
      return Kind::DeviceList;
    default:
      return Kind::Driver;
  }
}

// A driver that throws counts as not having the property, and so does a side without streams when
// its format is asked for.
bool PlugInDevice::hasProperty(const AudioObjectPropertyAddress& address) const {
  switch (kindOf(address)) {
    case Kind::Hidden:
      return false;
    case Kind::HostMade:
      return true;
    case Kind::StreamFormat: {
      const AudioObjectID stream = firstStream(address.mScope);
      const AudioObjectPropertyAddress inStream = streamAddress(address);
      return stream != kAudioObjectUnknown && callPlugIn<Boolean>(false, [&] {
               return (*driver_)->HasProperty(driver_, stream, 0, &inStream);
             });
    }
    case Kind::DeviceList:
    case Kind::Driver:
      return callPlugIn<Boolean>(
          false, [&] { return (*driver_)->HasProperty(driver_, driverId_, 0, &address); });
  }
  return false;
}

OSStatus PlugInDevice::isPropertySettable(const AudioObjectPropertyAddress& address,
                                          Boolean& settable) const {
  switch (kindOf(address)) {
    case Kind::Hidden:
      return kAudioHardwareUnknownPropertyError;
    case Kind::HostMade:
      settable = false;
      return kAudioHardwareNoError;
    case Kind::StreamFormat: {
      const AudioObjectPropertyAddress inStream = streamAddress(address);
      return callPlugIn([&] {
        return (*driver_)->IsPropertySettable(driver_, firstStream(address.mScope), 0, &inStream,
                                              &settable);
      });
    }
    case Kind::DeviceList:
    case Kind::Driver:
      return callPlugIn([&] {
        return (*driver_)->IsPropertySettable(driver_, driverId_, 0, &address, &settable);
      });
  }
  return kAudioHardwareUnknownPropertyError;
}

// For a device list this is the driver's own size and so an upper bound: getPropertyData may
// return fewer ids, because publishIds drops the unpublished ones.
OSStatus PlugInDevice::getPropertyDataSize(const AudioObjectPropertyAddress& address,
                                           UInt32 qualifierSize, const void* qualifier,
                                           UInt32& dataSize) const {
  switch (kindOf(address)) {
    case Kind::Hidden:
      return kAudioHardwareUnknownPropertyError;
    case Kind::HostMade:
      dataSize = address.mSelector == kAudioDevicePropertyDeviceHasChanged ? 0
                 : address.mSelector == kAudioDevicePropertyHogMode        ? sizeof(pid_t)
                                                                           : sizeof(UInt32);
      return kAudioHardwareNoError;
    case Kind::StreamFormat: {
      const AudioObjectPropertyAddress inStream = streamAddress(address);
      return callPlugIn([&] {
        return (*driver_)->GetPropertyDataSize(driver_, firstStream(address.mScope), 0, &inStream,
                                               qualifierSize, qualifier, &dataSize);
      });
    }
    case Kind::DeviceList:
    case Kind::Driver:
      return callPlugIn([&] {
        return (*driver_)->GetPropertyDataSize(driver_, driverId_, 0, &address, qualifierSize,
                                               qualifier, &dataSize);
      });
  }
  return kAudioHardwareUnknownPropertyError;
}

OSStatus PlugInDevice::getPropertyData(const AudioObjectPropertyAddress& address,
                                       UInt32 qualifierSize, const void* qualifier,
                                       UInt32& ioDataSize, void* data) const {
  switch (kindOf(address)) {
    case Kind::Hidden:
      return kAudioHardwareUnknownPropertyError;
    case Kind::HostMade: {
      if (address.mSelector == kAudioDevicePropertyDeviceHasChanged) {
        ioDataSize = 0;
        return kAudioHardwareNoError;
      }
      // One check serves both answers below, since pid_t and UInt32 are each four bytes here. The
      // device-changed property carries no data and has returned before it.
      if (ioDataSize < sizeof(UInt32)) return kAudioHardwareBadPropertySizeError;
      if (address.mSelector == kAudioDevicePropertyHogMode) {
        const pid_t owner = -1;  // the server knows of no hog mode
        std::memcpy(data, &owner, sizeof owner);
        ioDataSize = sizeof owner;
        return kAudioHardwareNoError;
      }
      UInt32 running = 0;
      {
        std::lock_guard lock(lock_);
        running = running_ ? 1 : 0;
      }
      std::memcpy(data, &running, sizeof running);
      ioDataSize = sizeof running;
      return kAudioHardwareNoError;
    }
    case Kind::StreamFormat: {
      const AudioObjectPropertyAddress inStream = streamAddress(address);
      return readFromDriver(firstStream(address.mScope), inStream, qualifierSize, qualifier,
                            ioDataSize, data);
    }
    // The ids are translated in the caller's buffer after a successful read, and the size shrinks
    // to what was kept. On failure both are left as the driver call left them.
    case Kind::DeviceList: {
      const OSStatus status =
          readFromDriver(driverId_, address, qualifierSize, qualifier, ioDataSize, data);
      if (status == kAudioHardwareNoError) ioDataSize = publishIds(ioDataSize, data);
      return status;
    }
    case Kind::Driver: {
      return readFromDriver(driverId_, address, qualifierSize, qualifier, ioDataSize, data);
    }
  }
  return kAudioHardwareUnknownPropertyError;
}

OSStatus PlugInDevice::readFromDriver(AudioObjectID object,
                                      const AudioObjectPropertyAddress& address,
                                      UInt32 qualifierSize, const void* qualifier,
                                      UInt32& ioDataSize, void* data) const {
  // Starts at 0, so a driver that reports success without setting it yields an empty answer. With
  // an 8-byte buffer, a claim of 12 is cut to 8 and a claim of 4 stays 4; on failure the caller's
  // size is untouched.
  UInt32 written = 0;
  const OSStatus status = callPlugIn([&] {
    return (*driver_)->GetPropertyData(driver_, object, 0, &address, qualifierSize, qualifier,
                                       ioDataSize, &written, data);
  });
  // A plug-in that claims more than the caller's buffer holds is not
  // believed: the caller would read past its own buffer.
  if (status == kAudioHardwareNoError) ioDataSize = std::min(written, ioDataSize);
  return status;
}

// Translates driver ids to published ones in place and closes the gaps. Given 12 bytes holding ids
// A, B and C with B unpublished, A's published id goes to offset 0, C's to offset 4, and 8 is
// returned. Writing never overtakes reading, because kept is at most at. A trailing piece shorter
// than an id is ignored.
UInt32 PlugInDevice::publishIds(UInt32 size, void* data) const {
  auto* bytes = static_cast<UInt8*>(data);
  UInt32 kept = 0;
  for (UInt32 at = 0; at + sizeof(AudioObjectID) <= size; at += sizeof(AudioObjectID)) {
    AudioObjectID id;
    std::memcpy(&id, bytes + at, sizeof id);
    // A device the server has not published is none a client can reach.
    const AudioObjectID published = published_->find(id);
    if (published == kAudioObjectUnknown) continue;
    std::memcpy(bytes + kept, &published, sizeof published);
    kept += sizeof published;
  }
  return kept;
}

OSStatus PlugInDevice::setPropertyData(const AudioObjectPropertyAddress& address,
                                       UInt32 qualifierSize, const void* qualifier, UInt32 dataSize,
                                       const void* data) {
  switch (kindOf(address)) {
    case Kind::Hidden:
      return kAudioHardwareUnknownPropertyError;
    case Kind::HostMade:
      return kAudioHardwareUnsupportedOperationError;
    case Kind::StreamFormat: {
      const AudioObjectPropertyAddress inStream = streamAddress(address);
      return callPlugIn([&] {
        return (*driver_)->SetPropertyData(driver_, firstStream(address.mScope), 0, &inStream,
                                           qualifierSize, qualifier, dataSize, data);
      });
    }
    case Kind::DeviceList:
    case Kind::Driver: {
      // Taken before the call because the plug-in may ask for its change from inside
      // SetPropertyData or from another thread meanwhile; a mark taken afterwards could already
      // lie past that request.
      const std::uint64_t mark = changes_->mark(driverId_);
      const OSStatus status = callPlugIn([&] {
        return (*driver_)->SetPropertyData(driver_, driverId_, 0, &address, qualifierSize,
                                           qualifier, dataSize, data);
      });
      // The rate is set by the change the plug-in asks for: the client
      // hears whether the plug-in could make it.
      if (status != kAudioHardwareNoError ||
          address.mSelector != kAudioDevicePropertyNominalSampleRate) {
        return status;
      }
      return changes_->awaitSince(driverId_, mark);
    }
  }
  return kAudioHardwareUnknownPropertyError;
}

// Registers the proc without starting it; it is not called until start is given its id.
OSStatus PlugInDevice::createIOProcID(AudioObjectID, AudioDeviceIOProc proc, void* clientData,
                                      AudioDeviceIOProcID& procId) {
  if (!proc) return kAudioHardwareIllegalOperationError;
  std::lock_guard lock(lock_);
  const std::uintptr_t serial = nextSerial_++;
  procs_.push_back({serial, proc, clientData, false});
  procId = idOf(serial);
  return kAudioHardwareNoError;
}

// Erasing comes before the wait, so no new call of the proc can begin, and the wait lets one under
// way finish. When this returns on another thread than the cycle's, the client may free its
// clientData. The serial is copied first because the erase invalidates the iterator.
OSStatus PlugInDevice::destroyIOProcID(AudioDeviceIOProcID procId) {
  std::unique_lock lock(lock_);
  auto found = std::find_if(procs_.begin(), procs_.end(),
                            [&](const Proc& p) { return idOf(p.serial) == procId; });
  if (found == procs_.end()) return kAudioHardwareIllegalOperationError;
  const std::uintptr_t serial = found->serial;
  procs_.erase(found);
  awaitCallOf(lock, serial);
  updateRunning(lock);
  return kAudioHardwareNoError;
}

// A null id starts the device without a proc. While the device is suspended the flag is recorded
// and success returned, since nothing is wanted from the driver yet; resumeIO then starts the IO.
OSStatus PlugInDevice::start(AudioDeviceIOProcID procId) {
  std::unique_lock lock(lock_);
  // Looked up again after the start: the plug-in is called without the
  // lock, and the proc list may change meanwhile.
  auto startedFlag = [&]() -> bool* {
    if (!procId) return &deviceStarted_;
    auto found = std::find_if(procs_.begin(), procs_.end(),
                              [&](const Proc& p) { return idOf(p.serial) == procId; });
    return found == procs_.end() ? nullptr : &found->started;
  };
  bool* started = startedFlag();
  if (!started) return kAudioHardwareIllegalOperationError;
  // Kept so that a refused start puts back what was there: a proc that was already started stays
  // marked as started, a new one does not.
  const bool before = *started;
  *started = true;
  // The plug-in refused to start its IO: so is the caller.
  const OSStatus status = updateRunning(lock);
  if (status != kAudioHardwareNoError) {
    if (bool* still = startedFlag()) *still = before;
  }
  return status;
}

// The flag is cleared before the wait so that no later cycle picks the proc up. The wait gives up
// the lock, so the iterator must not be used after it. The driver itself stops once neither the
// device nor any proc is started.
OSStatus PlugInDevice::stop(AudioDeviceIOProcID procId) {
  std::unique_lock lock(lock_);
  if (!procId) {
    deviceStarted_ = false;
  } else {
    auto found = std::find_if(procs_.begin(), procs_.end(),
                              [&](const Proc& p) { return idOf(p.serial) == procId; });
    if (found == procs_.end()) return kAudioHardwareIllegalOperationError;
    found->started = false;
    awaitCallOf(lock, found->serial);
  }
  updateRunning(lock);
  return kAudioHardwareNoError;
}

void PlugInDevice::awaitCallOf(std::unique_lock<std::mutex>& lock, std::uintptr_t serial) {
  // A proc that stops or destroys itself, or another proc, runs on the cycle's thread; waiting
  // there for its own call to end would never finish.
  if (std::this_thread::get_id() == cycleThread_) return;
  clk::wait(lock, wake_, [&] { return calling_ != serial; });
}

// Needs lock_ held. The device's own start and each proc's start count separately, so IO goes on
// until the last of them is gone.
bool PlugInDevice::wantsIO() const {
  return deviceStarted_ ||
         std::any_of(procs_.begin(), procs_.end(), [](const Proc& p) { return p.started; });
}

// Returns whether IO was running, and settles first so that a start or stop under way on another
// thread is counted by its outcome. Start flags are kept, so resumeIO restarts the driver if a
// client still wants IO by then.
bool PlugInDevice::suspendIO() {
  std::unique_lock lock(lock_);
  awaitSettled(lock);
  const bool wasRunning = running_;
  suspended_ = true;
  updateRunning(lock);
  return wasRunning;
}

void PlugInDevice::resumeIO() {
  std::unique_lock lock(lock_);
  suspended_ = false;
  updateRunning(lock);
}

// The flag changes outside lock_. Taking the lock before notifying ensures the IO thread has
// either not yet tested the flag or is already waiting, so the wake-up cannot fall between its
// test and its sleep.
void PlugInDevice::manualCyclesChanged() {
  std::lock_guard lock(lock_);
  clk::notifyAll(wake_);
}

std::thread::id PlugInDevice::ioThread() const {
  std::lock_guard lock(lock_);
  return thread_.get_id();
}

// Calls the driver, so lock_ must not be held. A missing stream or an answer too short for a
// format gives 0, which leaves that side's buffer empty and its operation skipped.
UInt32 PlugInDevice::channels(AudioObjectPropertyScope scope) const {
  const AudioObjectID stream = firstStream(scope);
  if (stream == kAudioObjectUnknown) return 0;
  const auto bytes =
      readDriverProperty(driver_, stream,
                         {kAudioStreamPropertyVirtualFormat, kAudioObjectPropertyScopeGlobal,
                          kAudioObjectPropertyElementMain});
  if (!bytes || bytes->size() < sizeof(AudioStreamBasicDescription)) return 0;
  AudioStreamBasicDescription format;
  std::memcpy(&format, bytes->data(), sizeof format);
  return format.mChannelsPerFrame;
}

// An unreadable, zero, negative or not-a-number rate becomes 48000, so the divisions by the rate
// in updateRunning and hostTimeOf have a positive divisor.
Float64 PlugInDevice::sampleRate() const {
  const auto bytes = readDriverProperty(
      driver_, driverId_,
      {kNominalSampleRate, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain});
  Float64 rate = 0;
  if (bytes && bytes->size() == sizeof rate) std::memcpy(&rate, bytes->data(), sizeof rate);
  return rate > 0 ? rate : 48000;
}

// A driver without this property counts as having an offset of 0 frames.
UInt32 PlugInDevice::safetyOffset(AudioObjectPropertyScope scope) const {
  const auto bytes = readDriverProperty(driver_, driverId_,
                                        {kSafetyOffset, scope, kAudioObjectPropertyElementMain});
  UInt32 frames = 0;
  if (bytes && bytes->size() == sizeof frames) std::memcpy(&frames, bytes->data(), sizeof frames);
  return frames;
}

void PlugInDevice::awaitSettled(std::unique_lock<std::mutex>& lock) {
  clk::wait(lock, wake_, [&] { return !changing_; });
}

// Brings the driver into line with the flags. Call it with the lock held and expect it to be
// released meanwhile: iterators and pointers into procs_ do not survive it. A failed start leaves
// running_ false and is returned; a failed stop is not reported, as the device counts as stopped
// either way.
OSStatus PlugInDevice::updateRunning(std::unique_lock<std::mutex>& lock) {
  // One thread at a time starts or stops the plug-in's IO; the others wait
  // for it and then compare what is wanted by then with what it left.
  awaitSettled(lock);
  const bool want = wantsIO() && !suspended_ && !quit_;
  if (want == running_) return kAudioHardwareNoError;
  // Marks the transition while the lock is down. Other starts and stops wait in awaitSettled until
  // it is cleared and the notification below wakes them, which also happens after a failed start.
  changing_ = true;
  OSStatus status = kAudioHardwareNoError;
  if (want) {
    // The new start's buffers replace those a cycle may still be using.
    awaitCycleEnd(lock);
    // The plug-in is called without the lock: its start may wait on the
    // kernel, and the IO thread and clients must go on meanwhile.
    lock.unlock();
    const UInt32 inputChannels = channels(kAudioObjectPropertyScopeInput);
    const UInt32 outputChannels = channels(kAudioObjectPropertyScopeOutput);
    const Float64 rate = sampleRate();
    const UInt32 inputSafety = safetyOffset(kAudioObjectPropertyScopeInput);
    const UInt32 outputSafety = safetyOffset(kAudioObjectPropertyScopeOutput);
    status = callPlugIn([&] { return (*driver_)->StartIO(driver_, driverId_, 0); });
    lock.lock();
    if (status == kAudioHardwareNoError) {
      // Buffers are made here, never in a cycle.
      input_.assign(size_t(AudioServer::kIOBufferFrames) * inputChannels, 0);
      output_.assign(size_t(AudioServer::kIOBufferFrames) * outputChannels, 0);
      rate_ = rate;
      inputSafety_ = inputSafety;
      outputSafety_ = outputSafety;
      // Nanoseconds per buffer, rounded down: were the buffer 512 frames, a rate of 48000 would
      // give 10,666,666.
      period_ = std::uint64_t(double(AudioServer::kIOBufferFrames) * 1'000'000'000.0 / rate);
      running_ = true;
      // Time zero for a driver whose zero time stamp call fails. It is atomic because
      // zeroTimeStamp reads it without the lock.
      startHost_ = clk::nowNanos();
      cycles_ = 0;
      // Tells one start from the next. A stop and start that both happen while the lock is down
      // leave running_ true as before, and only this count shows cycle and runThread that they
      // took place.
      ++starts_;
      // Started once and kept across stops, waiting for running_; later starts reuse it.
      if (!thread_.joinable()) thread_ = clk::startThread([this] { runThread(); });
    }
  } else {
    // Not running from here on: no new cycle begins while the plug-in
    // stops. One under way may still be in the plug-in or a proc: the
    // plug-in orders its copies against its stop itself, and the cycle
    // writes no output once it finds the device stopped.
    running_ = false;
    lock.unlock();
    callPlugIn([&] { return (*driver_)->StopIO(driver_, driverId_, 0); });
    lock.lock();
  }
  changing_ = false;
  clk::notifyAll(wake_);
  if (status == kAudioHardwareNoError) reportRunning();
  return status;
}

// The wait is for the whole cycle, not for one proc as in awaitCallOf, because the driver's
// operations use the buffers too.
void PlugInDevice::awaitCycleEnd(std::unique_lock<std::mutex>& lock) {
  // An IO proc that starts or stops the device runs inside the cycle.
  if (std::this_thread::get_id() == cycleThread_) return;
  clk::wait(lock, wake_, [&] { return !inCycle_; });
}

// Called after each successful start or stop. Without a published id there is no object to name in
// the report, so it is dropped.
void PlugInDevice::reportRunning() {
  const AudioObjectPropertyAddress address{kAudioDevicePropertyDeviceIsRunningSomewhere,
                                           kAudioObjectPropertyScopeGlobal,
                                           kAudioObjectPropertyElementMain};
  const AudioObjectID published = publishedId();
  if (published != kAudioObjectUnknown)
    registry_.propertiesChanged(published, std::span(&address, 1));
}

// Must be called without lock_, as it enters the driver. An empty result means that no cycle can
// be timed yet, which differs from a failed call: that one gets sample 0 at the start of IO.
std::optional<PlugInDevice::ZeroStamp> PlugInDevice::zeroTimeStamp() const {
  ZeroStamp zero;
  UInt64 seed = 0;
  const OSStatus status = callPlugIn([&] {
    return (*driver_)->GetZeroTimeStamp(driver_, driverId_, 0, &zero.sampleTime, &zero.hostTime,
                                        &seed);
  });
  // A plug-in that fails the call is timed by the server's own clock from
  // the start of its IO; one that answers host time 0 has no clock yet.
  if (status != kAudioHardwareNoError) return ZeroStamp{0, startHost_.load()};
  if (zero.hostTime == 0) return std::nullopt;
  return zero;
}

// The unsigned difference is read as signed, so a host time before the stamp gives an earlier
// sample. At 48000, 10,000,000 ns before a stamp of sample 48000 gives 47520 rather than a huge
// number.
Float64 PlugInDevice::sampleTimeAt(UInt64 hostTime, const ZeroStamp& zero) const {
  const auto since = static_cast<std::int64_t>(hostTime - zero.hostTime);
  return zero.sampleTime + Float64(since) * rate_ / 1e9;
}

// The inverse of sampleTimeAt, rounded up so that a wake-up at the result does not come before the
// sample. At 48000, sample 1 lies 20833.3 ns after sample 0: at 20834 the floor of the sample time
// is 1, at 20833 it would still be 0.
UInt64 PlugInDevice::hostTimeOf(Float64 sampleTime, const ZeroStamp& zero) const {
  const Float64 nanos = std::ceil((sampleTime - zero.sampleTime) * 1e9 / rate_);
  return zero.hostTime + static_cast<UInt64>(static_cast<std::int64_t>(nanos));
}

// Runs one cycle on the caller's thread at the device's present time, apart from the IO thread's
// schedule. The device may stop while the lock is down for the time stamp, so running_ is tested
// again. True means the device was running, even if it had no clock yet and no cycle took place.
bool PlugInDevice::runIOCycle() {
  std::unique_lock lock(lock_);
  if (!running_) return false;
  lock.unlock();
  const std::optional<ZeroStamp> zero = zeroTimeStamp();
  lock.lock();
  if (!running_) return false;
  // No time stamp yet: the device's clock has not begun, nothing to time a
  // cycle by.
  if (zero) cycle(lock, std::floor(sampleTimeAt(clk::nowNanos(), *zero)), *zero);
  return true;
}

// Entered and left with the lock held, but it is released around each driver operation and each
// proc, so state read before such a call may have changed after it. now is the cycle's sample
// time, which on the IO thread is the scheduled one and may differ from the clock's by up to a
// buffer.
void PlugInDevice::cycle(std::unique_lock<std::mutex>& lock, Float64 now, const ZeroStamp& zero) {
  // inCycle_ keeps a start on another thread from replacing the buffers in use, and cycleThread_
  // lets procs that start or stop the device pass the waits that would otherwise wait for
  // themselves.
  inCycle_ = true;
  cycleThread_ = std::this_thread::get_id();
  const std::uint64_t started = starts_;
  const UInt32 frames = AudioServer::kIOBufferFrames;
  const auto validTimes = kAudioTimeStampSampleTimeValid | kAudioTimeStampHostTimeValid;
  AudioServerPlugInIOCycleInfo info{};
  info.mIOCycleCounter = cycles_++;
  info.mNominalIOBufferFrameSize = frames;
  info.mCurrentTime.mSampleTime = now;
  info.mCurrentTime.mHostTime = clk::nowNanos();
  info.mCurrentTime.mFlags = validTimes;
  // Input is the last full buffer that ended at least the safety offset ago, output begins that
  // far ahead. With now 10000, 512 frames and offsets of 100 and 50, input starts at 9388 and
  // output at 10050. The sum is in floating point, so early cycles give a negative time instead of
  // wrapping.
  info.mInputTime.mSampleTime = now - frames - inputSafety_;
  info.mInputTime.mHostTime = hostTimeOf(info.mInputTime.mSampleTime, zero);
  info.mInputTime.mFlags = validTimes;
  info.mOutputTime.mSampleTime = now + outputSafety_;
  info.mOutputTime.mHostTime = hostTimeOf(info.mOutputTime.mSampleTime, zero);
  info.mOutputTime.mFlags = validTimes;

  // Called without the lock: the plug-in's input wait sleeps on the clock
  // while clients start and stop IO.
  auto operation = [&](UInt32 op, AudioObjectID stream, std::vector<Float32>& buffer) {
    // A side without channels or streams is skipped without asking the driver. Otherwise the
    // driver is asked in each cycle whether it does the operation, and a failed or throwing answer
    // counts as no.
    if (stream == kAudioObjectUnknown || buffer.empty()) return;
    lock.unlock();
    Boolean willDo = false;
    Boolean inPlace = false;
    const OSStatus asked = callPlugIn([&] {
      return (*driver_)->WillDoIOOperation(driver_, driverId_, 0, op, &willDo, &inPlace);
    });
    if (asked == kAudioHardwareNoError && willDo) {
      callPlugIn(
          [&] { return (*driver_)->BeginIOOperation(driver_, driverId_, 0, op, frames, &info); });
      callPlugIn([&] {
        return (*driver_)->DoIOOperation(driver_, driverId_, stream, 0, op, frames, &info,
                                         buffer.data(), nullptr);
      });
      callPlugIn(
          [&] { return (*driver_)->EndIOOperation(driver_, driverId_, 0, op, frames, &info); });
    }
    lock.lock();
  };
  // Before the device's first frames there is no input to read.
  std::fill(input_.begin(), input_.end(), 0.0f);
  if (info.mInputTime.mSampleTime >= 0) {
    operation(kAudioServerPlugInIOOperationReadInput, firstStream(kAudioObjectPropertyScopeInput),
              input_);
  }
  // Zeroed in each cycle, so frames that no proc writes go out as silence and not as the previous
  // buffer.
  std::fill(output_.begin(), output_.end(), 0.0f);
  // One interleaved buffer per side. With 512 frames and two channels, input_ holds 1024 samples,
  // giving 2 channels and 4096 bytes. The lists point straight at the members, so what procs write
  // to the output is what WriteMix hands to the driver.
  AudioBufferList input{1,
                        {{UInt32(input_.size() / std::max<size_t>(frames, 1)),
                          UInt32(input_.size() * sizeof(Float32)), input_.data()}}};
  AudioBufferList output{1,
                         {{UInt32(output_.size() / std::max<size_t>(frames, 1)),
                           UInt32(output_.size() * sizeof(Float32)), output_.data()}}};
  // Indexed, with size and running_ tested anew each round, because clients and procs may change
  // the list or stop the device while the lock is down. Once stopped, the remaining procs are not
  // called.
  for (size_t i = 0; i < procs_.size() && running_; ++i) {
    if (!procs_[i].started) continue;
    // Copied because the list may be reallocated or the entry erased during the call.
    const Proc proc = procs_[i];
    calling_ = proc.serial;
    lock.unlock();
    proc.proc(publishedId(), &info.mCurrentTime, &input, &info.mInputTime, &output,
              &info.mOutputTime, proc.clientData);
    lock.lock();
    calling_ = 0;
    // Wakes a stop or destroy waiting in awaitCallOf as soon as this proc has returned, without
    // holding it until the cycle ends.
    clk::notifyAll(wake_);
  }
  // A proc may have stopped the device, or stopped and started it again.
  if (running_ && starts_ == started) {
    operation(kAudioServerPlugInIOOperationWriteMix, firstStream(kAudioObjectPropertyScopeOutput),
              output_);
  }
  cycleThread_ = std::thread::id();
  inCycle_ = false;
  clk::notifyAll(wake_);
}

void PlugInDevice::runThread() {
  std::uint64_t period = 0;
  {
    std::lock_guard lock(lock_);
    period = period_;
  }
  thread_time_constraint_policy_data_t policy{std::uint32_t(period), std::uint32_t(period / 4),
                                              std::uint32_t(period / 2), true};
  thread_policy_set(pthread_mach_thread_np(pthread_self()), THREAD_TIME_CONSTRAINT_POLICY,
                    reinterpret_cast<thread_policy_t>(&policy),
                    THREAD_TIME_CONSTRAINT_POLICY_COUNT);
  const Float64 frames = AudioServer::kIOBufferFrames;
  std::uint64_t started = 0;  // the start the cycles below are timed for
  bool anchored = false;
  Float64 next = 0;  // the present sample time of the next cycle
  std::uint64_t wake = 0;
  std::unique_lock lock(lock_);
  while (!quit_) {
    // The thread idles here while the device is stopped or cycles are run by hand, and quit_ must
    // be part of the condition or shutDown would wait for it forever.
    clk::wait(lock, wake_, [&] { return quit_ || (running_ && !manual_); });
    if (quit_) break;
    // A stop and start while this thread waited (a configuration change)
    // times the cycles anew, from one period after the new start.
    if (starts_ != started) {
      started = starts_;
      anchored = false;
      wake = clk::deadlineAfter(period_);
    }
    auto interrupted = [&] { return quit_ || !running_ || manual_ || starts_ != started; };
    // An interruption goes back to the top, where quitting, stopping and a new start are sorted
    // out; otherwise the deadline has come and the cycle is due.
    if (clk::waitUntil(lock, wake_, wake, interrupted)) continue;
    lock.unlock();
    const std::optional<ZeroStamp> zero = zeroTimeStamp();
    lock.lock();
    // The lock was down for the driver's time stamp, so anything that would have broken the wait
    // may have happened since.
    if (interrupted()) continue;
    const std::uint64_t hostNow = clk::nowNanos();
    // The driver has no clock yet, so it is asked again one period later. next stays as it is,
    // since there is no sample time to set it by.
    if (!zero) {
      wake = hostNow + period_;
      continue;
    }
    // Each cycle follows the last by one buffer; only when the device's
    // clock has moved away by more than that (a restart of its streams, a
    // stall) do the cycles begin again at its present time.
    const Float64 present = std::floor(sampleTimeAt(hostNow, *zero));
    // With 512 frames and next at 10000, a present time of 10300 keeps 10000, so buffers join
    // without a gap; 10600 is more than a buffer away and becomes the new next. This also catches
    // up after a spell of manual cycles, during which next stood still.
    if (!anchored || std::abs(next - present) > frames) {
      next = present;
      anchored = true;
    }
    cycle(lock, next, *zero);
    next += frames;
    // Recomputed from the newest time stamp each time, so rounding does not add up and the cycles
    // follow the device's clock. When the next cycle is already due, the wake time is now or
    // earlier and it runs at once.
    wake = std::max(hostTimeOf(next, *zero), hostNow);
  }
  // Set with the lock held as the last step, since shutDown waits for it before joining.
  threadEnded_ = true;
  clk::notifyAll(wake_);
}

}  // namespace platform::coreaudio
