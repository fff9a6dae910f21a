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

AudioDeviceIOProcID idOf(std::uintptr_t serial) {
  return reinterpret_cast<AudioDeviceIOProcID>(serial);
}

bool isDeviceScope(AudioObjectPropertyScope scope) {
  return scope == kAudioObjectPropertyScopeInput || scope == kAudioObjectPropertyScopeOutput;
}

}  // namespace

PlugInDevice::PlugInDevice(AudioServerPlugInDriverRef driver, AudioObjectID driverId,
                           AudioObjectRegistry& registry, const std::atomic<bool>& manualCycles,
                           std::shared_ptr<const PublishedIds> published,
                           std::shared_ptr<ConfigurationChanges> changes)
    : m_driver(driver),
      m_driverId(driverId),
      m_registry(registry),
      m_manual(manualCycles),
      m_published(std::move(published)),
      m_changes(std::move(changes)) {
  readObjects();
}

PlugInDevice::~PlugInDevice() {
  shutDown();
}

void PlugInDevice::shutDown() {
  std::unique_lock lock(m_lock);
  m_procs.clear();
  m_deviceStarted = false;
  updateRunning(lock);
  m_quit = true;
  clk::notifyAll(m_wake);
  // Waited for on the clock before the join: this runs on the server's
  // queue too, which the virtual clock must see waiting. Never on the IO
  // thread itself: the plug-in retires its devices before it drops them.
  if (m_thread.joinable()) clk::wait(lock, m_wake, [&] { return m_threadEnded; });
  lock.unlock();
  if (m_thread.joinable()) m_thread.join();
}

void PlugInDevice::readObjects() {
  auto input = readDriverIds(m_driver, m_driverId, kAudioDevicePropertyStreams,
                             kAudioObjectPropertyScopeInput)
                   .value_or(std::vector<AudioObjectID>{});
  auto output = readDriverIds(m_driver, m_driverId, kAudioDevicePropertyStreams,
                              kAudioObjectPropertyScopeOutput)
                    .value_or(std::vector<AudioObjectID>{});
  auto controls = readDriverIds(m_driver, m_driverId, kAudioObjectPropertyControlList,
                                kAudioObjectPropertyScopeGlobal)
                      .value_or(std::vector<AudioObjectID>{});
  std::lock_guard lock(m_objectsLock);
  m_inputStreams = std::move(input);
  m_outputStreams = std::move(output);
  m_controls = std::move(controls);
}

bool PlugInDevice::owns(AudioObjectID driverObject) const {
  if (driverObject == m_driverId) return true;
  std::lock_guard lock(m_objectsLock);
  for (const auto* list : {&m_inputStreams, &m_outputStreams, &m_controls}) {
    if (std::find(list->begin(), list->end(), driverObject) != list->end()) return true;
  }
  return false;
}

AudioObjectID PlugInDevice::firstStream(AudioObjectPropertyScope scope) const {
  std::lock_guard lock(m_objectsLock);
  const auto& list = scope == kAudioObjectPropertyScopeInput ? m_inputStreams : m_outputStreams;
  if (list.empty()) return kAudioObjectUnknown;
  return list.front();
}

AudioObjectPropertyAddress PlugInDevice::streamAddress(const AudioObjectPropertyAddress& address) {
  return {address.mSelector, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain};
}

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
    case kAudioStreamPropertyVirtualFormat:
      return isDeviceScope(address.mScope) ? Kind::StreamFormat : Kind::Driver;
    case kAudioDevicePropertyRelatedDevices:
      return Kind::DeviceList;
    default:
      return Kind::Driver;
  }
}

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
               return (*m_driver)->HasProperty(m_driver, stream, 0, &inStream);
             });
    }
    case Kind::DeviceList:
    case Kind::Driver:
      return callPlugIn<Boolean>(
          false, [&] { return (*m_driver)->HasProperty(m_driver, m_driverId, 0, &address); });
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
        return (*m_driver)->IsPropertySettable(m_driver, firstStream(address.mScope), 0, &inStream,
                                               &settable);
      });
    }
    case Kind::DeviceList:
    case Kind::Driver:
      return callPlugIn([&] {
        return (*m_driver)->IsPropertySettable(m_driver, m_driverId, 0, &address, &settable);
      });
  }
  return kAudioHardwareUnknownPropertyError;
}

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
        return (*m_driver)->GetPropertyDataSize(m_driver, firstStream(address.mScope), 0, &inStream,
                                                qualifierSize, qualifier, &dataSize);
      });
    }
    case Kind::DeviceList:
    case Kind::Driver:
      return callPlugIn([&] {
        return (*m_driver)->GetPropertyDataSize(m_driver, m_driverId, 0, &address, qualifierSize,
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
      if (ioDataSize < sizeof(UInt32)) return kAudioHardwareBadPropertySizeError;
      if (address.mSelector == kAudioDevicePropertyHogMode) {
        const pid_t owner = -1;  // the server knows of no hog mode
        std::memcpy(data, &owner, sizeof owner);
        ioDataSize = sizeof owner;
        return kAudioHardwareNoError;
      }
      UInt32 running = 0;
      {
        std::lock_guard lock(m_lock);
        running = m_running ? 1 : 0;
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
    case Kind::DeviceList: {
      const OSStatus status =
          readFromDriver(m_driverId, address, qualifierSize, qualifier, ioDataSize, data);
      if (status == kAudioHardwareNoError) ioDataSize = publishIds(ioDataSize, data);
      return status;
    }
    case Kind::Driver: {
      return readFromDriver(m_driverId, address, qualifierSize, qualifier, ioDataSize, data);
    }
  }
  return kAudioHardwareUnknownPropertyError;
}

OSStatus PlugInDevice::readFromDriver(AudioObjectID object,
                                      const AudioObjectPropertyAddress& address,
                                      UInt32 qualifierSize, const void* qualifier,
                                      UInt32& ioDataSize, void* data) const {
  UInt32 written = 0;
  const OSStatus status = callPlugIn([&] {
    return (*m_driver)->GetPropertyData(m_driver, object, 0, &address, qualifierSize, qualifier,
                                        ioDataSize, &written, data);
  });
  // A plug-in that claims more than the caller's buffer holds is not
  // believed: the caller would read past its own buffer.
  if (status == kAudioHardwareNoError) ioDataSize = std::min(written, ioDataSize);
  return status;
}

UInt32 PlugInDevice::publishIds(UInt32 size, void* data) const {
  auto* bytes = static_cast<UInt8*>(data);
  UInt32 kept = 0;
  for (UInt32 at = 0; at + sizeof(AudioObjectID) <= size; at += sizeof(AudioObjectID)) {
    AudioObjectID id;
    std::memcpy(&id, bytes + at, sizeof id);
    // A device the server has not published is none a client can reach.
    const AudioObjectID published = m_published->find(id);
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
        return (*m_driver)->SetPropertyData(m_driver, firstStream(address.mScope), 0, &inStream,
                                            qualifierSize, qualifier, dataSize, data);
      });
    }
    case Kind::DeviceList:
    case Kind::Driver: {
      const std::uint64_t mark = m_changes->mark(m_driverId);
      const OSStatus status = callPlugIn([&] {
        return (*m_driver)->SetPropertyData(m_driver, m_driverId, 0, &address, qualifierSize,
                                            qualifier, dataSize, data);
      });
      // The rate is set by the change the plug-in asks for: the client
      // hears whether the plug-in could make it.
      if (status != kAudioHardwareNoError ||
          address.mSelector != kAudioDevicePropertyNominalSampleRate) {
        return status;
      }
      return m_changes->awaitSince(m_driverId, mark);
    }
  }
  return kAudioHardwareUnknownPropertyError;
}

OSStatus PlugInDevice::createIOProcID(AudioObjectID, AudioDeviceIOProc proc, void* clientData,
                                      AudioDeviceIOProcID& procId) {
  if (!proc) return kAudioHardwareIllegalOperationError;
  std::lock_guard lock(m_lock);
  const std::uintptr_t serial = m_nextSerial++;
  m_procs.push_back({serial, proc, clientData, false});
  procId = idOf(serial);
  return kAudioHardwareNoError;
}

OSStatus PlugInDevice::destroyIOProcID(AudioDeviceIOProcID procId) {
  std::unique_lock lock(m_lock);
  auto found = std::find_if(m_procs.begin(), m_procs.end(),
                            [&](const Proc& p) { return idOf(p.serial) == procId; });
  if (found == m_procs.end()) return kAudioHardwareIllegalOperationError;
  const std::uintptr_t serial = found->serial;
  m_procs.erase(found);
  awaitCallOf(lock, serial);
  updateRunning(lock);
  return kAudioHardwareNoError;
}

OSStatus PlugInDevice::start(AudioDeviceIOProcID procId) {
  std::unique_lock lock(m_lock);
  // Looked up again after the start: the plug-in is called without the
  // lock, and the proc list may change meanwhile.
  auto startedFlag = [&]() -> bool* {
    if (!procId) return &m_deviceStarted;
    auto found = std::find_if(m_procs.begin(), m_procs.end(),
                              [&](const Proc& p) { return idOf(p.serial) == procId; });
    return found == m_procs.end() ? nullptr : &found->started;
  };
  bool* started = startedFlag();
  if (!started) return kAudioHardwareIllegalOperationError;
  const bool before = *started;
  *started = true;
  // The plug-in refused to start its IO: so is the caller.
  const OSStatus status = updateRunning(lock);
  if (status != kAudioHardwareNoError) {
    if (bool* still = startedFlag()) *still = before;
  }
  return status;
}

OSStatus PlugInDevice::stop(AudioDeviceIOProcID procId) {
  std::unique_lock lock(m_lock);
  if (!procId) {
    m_deviceStarted = false;
  } else {
    auto found = std::find_if(m_procs.begin(), m_procs.end(),
                              [&](const Proc& p) { return idOf(p.serial) == procId; });
    if (found == m_procs.end()) return kAudioHardwareIllegalOperationError;
    found->started = false;
    awaitCallOf(lock, found->serial);
  }
  updateRunning(lock);
  return kAudioHardwareNoError;
}

void PlugInDevice::awaitCallOf(std::unique_lock<std::mutex>& lock, std::uintptr_t serial) {
  if (std::this_thread::get_id() == m_cycleThread) return;
  clk::wait(lock, m_wake, [&] { return m_calling != serial; });
}

bool PlugInDevice::wantsIO() const {
  return m_deviceStarted ||
         std::any_of(m_procs.begin(), m_procs.end(), [](const Proc& p) { return p.started; });
}

bool PlugInDevice::suspendIO() {
  std::unique_lock lock(m_lock);
  awaitSettled(lock);
  const bool wasRunning = m_running;
  m_suspended = true;
  updateRunning(lock);
  return wasRunning;
}

void PlugInDevice::resumeIO() {
  std::unique_lock lock(m_lock);
  m_suspended = false;
  updateRunning(lock);
}

void PlugInDevice::manualCyclesChanged() {
  std::lock_guard lock(m_lock);
  clk::notifyAll(m_wake);
}

std::thread::id PlugInDevice::ioThread() const {
  std::lock_guard lock(m_lock);
  return m_thread.get_id();
}

UInt32 PlugInDevice::channels(AudioObjectPropertyScope scope) const {
  const AudioObjectID stream = firstStream(scope);
  if (stream == kAudioObjectUnknown) return 0;
  const auto bytes =
      readDriverProperty(m_driver, stream,
                         {kAudioStreamPropertyVirtualFormat, kAudioObjectPropertyScopeGlobal,
                          kAudioObjectPropertyElementMain});
  if (!bytes || bytes->size() < sizeof(AudioStreamBasicDescription)) return 0;
  AudioStreamBasicDescription format;
  std::memcpy(&format, bytes->data(), sizeof format);
  return format.mChannelsPerFrame;
}

Float64 PlugInDevice::sampleRate() const {
  const auto bytes = readDriverProperty(
      m_driver, m_driverId,
      {kNominalSampleRate, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain});
  Float64 rate = 0;
  if (bytes && bytes->size() == sizeof rate) std::memcpy(&rate, bytes->data(), sizeof rate);
  return rate > 0 ? rate : 48000;
}

UInt32 PlugInDevice::safetyOffset(AudioObjectPropertyScope scope) const {
  const auto bytes = readDriverProperty(m_driver, m_driverId,
                                        {kSafetyOffset, scope, kAudioObjectPropertyElementMain});
  UInt32 frames = 0;
  if (bytes && bytes->size() == sizeof frames) std::memcpy(&frames, bytes->data(), sizeof frames);
  return frames;
}

void PlugInDevice::awaitSettled(std::unique_lock<std::mutex>& lock) {
  clk::wait(lock, m_wake, [&] { return !m_changing; });
}

OSStatus PlugInDevice::updateRunning(std::unique_lock<std::mutex>& lock) {
  // One thread at a time starts or stops the plug-in's IO; the others wait
  // for it and then compare what is wanted by then with what it left.
  awaitSettled(lock);
  const bool want = wantsIO() && !m_suspended && !m_quit;
  if (want == m_running) return kAudioHardwareNoError;
  m_changing = true;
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
    status = callPlugIn([&] { return (*m_driver)->StartIO(m_driver, m_driverId, 0); });
    lock.lock();
    if (status == kAudioHardwareNoError) {
      // Buffers are made here, never in a cycle.
      m_input.assign(size_t(AudioServer::kIOBufferFrames) * inputChannels, 0);
      m_output.assign(size_t(AudioServer::kIOBufferFrames) * outputChannels, 0);
      m_rate = rate;
      m_inputSafety = inputSafety;
      m_outputSafety = outputSafety;
      m_period = std::uint64_t(double(AudioServer::kIOBufferFrames) * 1'000'000'000.0 / rate);
      m_running = true;
      m_startHost = clk::nowNanos();
      m_cycles = 0;
      ++m_starts;
      if (!m_thread.joinable()) m_thread = clk::startThread([this] { runThread(); });
    }
  } else {
    // Not running from here on: no new cycle begins while the plug-in
    // stops. One under way may still be in the plug-in or a proc: the
    // plug-in orders its copies against its stop itself, and the cycle
    // writes no output once it finds the device stopped.
    m_running = false;
    lock.unlock();
    callPlugIn([&] { return (*m_driver)->StopIO(m_driver, m_driverId, 0); });
    lock.lock();
  }
  m_changing = false;
  clk::notifyAll(m_wake);
  if (status == kAudioHardwareNoError) reportRunning();
  return status;
}

void PlugInDevice::awaitCycleEnd(std::unique_lock<std::mutex>& lock) {
  // An IO proc that starts or stops the device runs inside the cycle.
  if (std::this_thread::get_id() == m_cycleThread) return;
  clk::wait(lock, m_wake, [&] { return !m_inCycle; });
}

void PlugInDevice::reportRunning() {
  const AudioObjectPropertyAddress address{kAudioDevicePropertyDeviceIsRunningSomewhere,
                                           kAudioObjectPropertyScopeGlobal,
                                           kAudioObjectPropertyElementMain};
  const AudioObjectID published = publishedId();
  if (published != kAudioObjectUnknown)
    m_registry.propertiesChanged(published, std::span(&address, 1));
}

std::optional<PlugInDevice::ZeroStamp> PlugInDevice::zeroTimeStamp() const {
  ZeroStamp zero;
  UInt64 seed = 0;
  const OSStatus status = callPlugIn([&] {
    return (*m_driver)->GetZeroTimeStamp(m_driver, m_driverId, 0, &zero.sampleTime, &zero.hostTime,
                                         &seed);
  });
  // A plug-in that fails the call is timed by the server's own clock from
  // the start of its IO; one that answers host time 0 has no clock yet.
  if (status != kAudioHardwareNoError) return ZeroStamp{0, m_startHost.load()};
  if (zero.hostTime == 0) return std::nullopt;
  return zero;
}

Float64 PlugInDevice::sampleTimeAt(UInt64 hostTime, const ZeroStamp& zero) const {
  const auto since = static_cast<std::int64_t>(hostTime - zero.hostTime);
  return zero.sampleTime + Float64(since) * m_rate / 1e9;
}

UInt64 PlugInDevice::hostTimeOf(Float64 sampleTime, const ZeroStamp& zero) const {
  const Float64 nanos = std::ceil((sampleTime - zero.sampleTime) * 1e9 / m_rate);
  return zero.hostTime + static_cast<UInt64>(static_cast<std::int64_t>(nanos));
}

bool PlugInDevice::runIOCycle() {
  std::unique_lock lock(m_lock);
  if (!m_running) return false;
  lock.unlock();
  const std::optional<ZeroStamp> zero = zeroTimeStamp();
  lock.lock();
  if (!m_running) return false;
  // No time stamp yet: the device's clock has not begun, nothing to time a
  // cycle by.
  if (zero) cycle(lock, std::floor(sampleTimeAt(clk::nowNanos(), *zero)), *zero);
  return true;
}

void PlugInDevice::cycle(std::unique_lock<std::mutex>& lock, Float64 now, const ZeroStamp& zero) {
  m_inCycle = true;
  m_cycleThread = std::this_thread::get_id();
  const std::uint64_t started = m_starts;
  const UInt32 frames = AudioServer::kIOBufferFrames;
  const auto validTimes = kAudioTimeStampSampleTimeValid | kAudioTimeStampHostTimeValid;
  AudioServerPlugInIOCycleInfo info{};
  info.mIOCycleCounter = m_cycles++;
  info.mNominalIOBufferFrameSize = frames;
  info.mCurrentTime.mSampleTime = now;
  info.mCurrentTime.mHostTime = clk::nowNanos();
  info.mCurrentTime.mFlags = validTimes;
  info.mInputTime.mSampleTime = now - frames - m_inputSafety;
  info.mInputTime.mHostTime = hostTimeOf(info.mInputTime.mSampleTime, zero);
  info.mInputTime.mFlags = validTimes;
  info.mOutputTime.mSampleTime = now + m_outputSafety;
  info.mOutputTime.mHostTime = hostTimeOf(info.mOutputTime.mSampleTime, zero);
  info.mOutputTime.mFlags = validTimes;

  // Called without the lock: the plug-in's input wait sleeps on the clock
  // while clients start and stop IO.
  auto operation = [&](UInt32 op, AudioObjectID stream, std::vector<Float32>& buffer) {
    if (stream == kAudioObjectUnknown || buffer.empty()) return;
    lock.unlock();
    Boolean willDo = false;
    Boolean inPlace = false;
    const OSStatus asked = callPlugIn([&] {
      return (*m_driver)->WillDoIOOperation(m_driver, m_driverId, 0, op, &willDo, &inPlace);
    });
    if (asked == kAudioHardwareNoError && willDo) {
      callPlugIn([&] {
        return (*m_driver)->BeginIOOperation(m_driver, m_driverId, 0, op, frames, &info);
      });
      callPlugIn([&] {
        return (*m_driver)->DoIOOperation(m_driver, m_driverId, stream, 0, op, frames, &info,
                                          buffer.data(), nullptr);
      });
      callPlugIn(
          [&] { return (*m_driver)->EndIOOperation(m_driver, m_driverId, 0, op, frames, &info); });
    }
    lock.lock();
  };
  // Before the device's first frames there is no input to read.
  std::fill(m_input.begin(), m_input.end(), 0.0f);
  if (info.mInputTime.mSampleTime >= 0) {
    operation(kAudioServerPlugInIOOperationReadInput, firstStream(kAudioObjectPropertyScopeInput),
              m_input);
  }
  std::fill(m_output.begin(), m_output.end(), 0.0f);
  AudioBufferList input{1,
                        {{UInt32(m_input.size() / std::max<size_t>(frames, 1)),
                          UInt32(m_input.size() * sizeof(Float32)), m_input.data()}}};
  AudioBufferList output{1,
                         {{UInt32(m_output.size() / std::max<size_t>(frames, 1)),
                           UInt32(m_output.size() * sizeof(Float32)), m_output.data()}}};
  for (size_t i = 0; i < m_procs.size() && m_running; ++i) {
    if (!m_procs[i].started) continue;
    const Proc proc = m_procs[i];
    m_calling = proc.serial;
    lock.unlock();
    proc.proc(publishedId(), &info.mCurrentTime, &input, &info.mInputTime, &output,
              &info.mOutputTime, proc.clientData);
    lock.lock();
    m_calling = 0;
    clk::notifyAll(m_wake);
  }
  // A proc may have stopped the device, or stopped and started it again.
  if (m_running && m_starts == started) {
    operation(kAudioServerPlugInIOOperationWriteMix, firstStream(kAudioObjectPropertyScopeOutput),
              m_output);
  }
  m_cycleThread = std::thread::id();
  m_inCycle = false;
  clk::notifyAll(m_wake);
}

void PlugInDevice::runThread() {
  std::uint64_t period = 0;
  {
    std::lock_guard lock(m_lock);
    period = m_period;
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
  std::unique_lock lock(m_lock);
  while (!m_quit) {
    clk::wait(lock, m_wake, [&] { return m_quit || (m_running && !m_manual); });
    if (m_quit) break;
    // A stop and start while this thread waited (a configuration change)
    // times the cycles anew, from one period after the new start.
    if (m_starts != started) {
      started = m_starts;
      anchored = false;
      wake = clk::deadlineAfter(m_period);
    }
    auto interrupted = [&] { return m_quit || !m_running || m_manual || m_starts != started; };
    if (clk::waitUntil(lock, m_wake, wake, interrupted)) continue;
    lock.unlock();
    const std::optional<ZeroStamp> zero = zeroTimeStamp();
    lock.lock();
    if (interrupted()) continue;
    const std::uint64_t hostNow = clk::nowNanos();
    if (!zero) {
      wake = hostNow + m_period;
      continue;
    }
    // Each cycle follows the last by one buffer; only when the device's
    // clock has moved away by more than that (a restart of its streams, a
    // stall) do the cycles begin again at its present time.
    const Float64 present = std::floor(sampleTimeAt(hostNow, *zero));
    if (!anchored || std::abs(next - present) > frames) {
      next = present;
      anchored = true;
    }
    cycle(lock, next, *zero);
    next += frames;
    wake = std::max(hostTimeOf(next, *zero), hostNow);
  }
  m_threadEnded = true;
  clk::notifyAll(m_wake);
}

}  // namespace platform::coreaudio
