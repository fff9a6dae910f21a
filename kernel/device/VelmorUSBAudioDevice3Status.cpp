// The status interrupt and its handlers, the service timer and the frame
// clock it samples.
#include <IOKit/IOLib.h>
#include <kern/clock.h>

#include "VelmorUSBAudioDevice3.h"
#include "VelmorUSBAudioEngine3.h"
#include "VelmorUptime.h"

namespace {

constexpr UInt32 kTimerRetryPeriodMs = 16;
constexpr UInt32 kErrorCheckTicks = 8;
constexpr UInt32 kStatusPollTicks = 2;
constexpr UInt64 kNanosPerFrame = 1'000'000;
constexpr UInt64 kEdgeWaitNanos = 1'100'000;
constexpr UInt64 kMaxReadNanos = 10'000;
constexpr int kSettleReads = 10;
constexpr int kReferenceTries = 5;

UInt64 uptime() {
  UInt64 now = 0;
  clock_get_uptime(&now);
  return now;
}

}  // namespace

void VelmorUSBAudioDevice3::statusInterruptHandler(void* owner, void*, IOReturn status, uint32_t) {
  auto* device = static_cast<VelmorUSBAudioDevice3*>(owner);
  if (status == kIOReturnAborted || device->isInactive()) return;
  if (status == kUSBHostReturnPipeStalled) device->m_pipeStalled = true;
  device->retain();
  if (thread_call_enter(device->m_statusThreadCall)) device->release();
}

void VelmorUSBAudioDevice3::statusThreadCall(thread_call_param_t owner, thread_call_param_t) {
  auto* device = static_cast<VelmorUSBAudioDevice3*>(owner);
  // The work loop's gate serialises the task as the command gate does; the
  // loop exists from init, the gate only from the end of start.
  device->m_workLoop->runAction(statusTaskAction, device);
  device->release();
}

IOReturn VelmorUSBAudioDevice3::statusTaskAction(OSObject* owner, void*, void*, void*, void*) {
  static_cast<VelmorUSBAudioDevice3*>(owner)->statusTask();
  return kIOReturnSuccess;
}

void VelmorUSBAudioDevice3::statusTask() {
  if (!m_interruptPipe || isInactive()) return;
  if (m_pipeStalled) {
    m_interruptPipe->clearStall(true);
    m_pipeStalled = false;
  }
  switch (m_interruptBytes[0]) {
    case kVendorRequestClockSourceName:
      updatedClockSourceNames();
      break;
    case kVendorRequestCurrentClockSource:
      updatedClockSource();
      break;
    case kVendorRequestChannelName:
      updatedChannelNames();
      break;
    case kVendorRequestCurrentSampleRate:
      updatedSampleRate();
      break;
    case kVendorRequestLatencyTable:
      updatedSampleLatency();
      break;
    default:
      break;
  }
  for (UInt32 i = 0; i < kInterruptBufferSize; ++i) m_interruptBytes[i] = 0;
  // One attempt: after unplug the read fails at once, and trying again
  // would never end.
  armStatusRead();
}

bool VelmorUSBAudioDevice3::beginEngineChange() {
  const bool running = isHardwareRunning();
  if (running && m_engine) {
    m_engine->performAudioEngineStop();
    m_currentPowerState = kVelmorAudioPowerIdle;
  }
  return running;
}

void VelmorUSBAudioDevice3::endEngineChange(bool running) {
  if (!running || !m_engine) return;
  if (startEngineWithClearedStatus() == kIOReturnSuccess) {
    m_currentPowerState = kVelmorAudioPowerActive;
  }
}

IOReturn VelmorUSBAudioDevice3::changeEngineSampleRate(UInt32 rate) {
  const bool running = beginEngineChange();
  const IOReturn result = m_engine->performSampleRateChange(rate);
  endEngineChange(running);
  return result;
}

IOReturn VelmorUSBAudioDevice3::updatedSampleRate() {
  UInt32 rate = 0;
  getDeviceCurrentSampleRate(&rate, true);
  if (rate == 0 || !m_engine) return kIOReturnError;
  if (rate != m_engine->getSampleRate()->whole) {
    const IOReturn result = changeEngineSampleRate(rate);
    if (result != kIOReturnSuccess) return result;
  }
  sendNotificationK2U(kK2UNotificationConfigurationChanged, rate);
  return kIOReturnSuccess;
}

bool VelmorUSBAudioDevice3::isAdoptableClockSource(SInt32 index) const {
  if (!m_clockSourceNames) return index == 0;
  return index >= 0 && static_cast<UInt32>(index) < m_clockSourceNames->getCount();
}

bool VelmorUSBAudioDevice3::adoptClockSource(SInt32 index) {
  if (!isAdoptableClockSource(index)) return false;
  m_clockSourceIndex = static_cast<UInt32>(index);
  if (m_clockSourceNames) setProperty("clock source", m_clockSourceIndex, 32);
  return true;
}

IOReturn VelmorUSBAudioDevice3::updatedClockSource() {
  SInt32 index = -1;
  IOReturn result = getDeviceClockSource(&index, true);
  if (result != kIOReturnSuccess) return result;
  if (index == static_cast<SInt32>(m_clockSourceIndex)) return kIOReturnSuccess;
  const bool running = beginEngineChange();
  const bool taken = adoptClockSource(index);
  endEngineChange(running);
  if (!taken) return kIOReturnBadArgument;
  sendNotificationK2U(kK2UNotificationConfigurationChanged,
                      m_engine ? m_engine->getSampleRate()->whole : 0);
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioDevice3::refreshEngine(void (VelmorUSBAudioEngine3::*refresh)()) {
  if (!m_engine) return kIOReturnSuccess;
  const bool running = beginEngineChange();
  (m_engine->*refresh)();
  endEngineChange(running);
  sendNotificationK2U(kK2UNotificationConfigurationChanged, 0);
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioDevice3::updatedChannelNames() {
  return refreshEngine(&VelmorUSBAudioEngine3::performUpdateChannelNames);
}

IOReturn VelmorUSBAudioDevice3::updatedClockSourceNames() {
  const bool running = beginEngineChange();
  const IOReturn result = updateClockSourceNames();
  endEngineChange(running);
  sendNotificationK2U(kK2UNotificationConfigurationChanged, 0);
  return result;
}

IOReturn VelmorUSBAudioDevice3::updatedSampleLatency() {
  return refreshEngine(&VelmorUSBAudioEngine3::performUpdateSampleOffsets);
}

void VelmorUSBAudioDevice3::timerFiredAction(OSObject* owner, IOTimerEventSource* sender) {
  auto* device = OSDynamicCast(VelmorUSBAudioDevice3, owner);
  if (!device || device->isInactive()) return;
  const bool sampled = device->timerFiredFunction();
  sender->setTimeoutMS(sampled ? kTimerPeriodMs : kTimerRetryPeriodMs);
}

bool VelmorUSBAudioDevice3::timerFiredFunction() {
  const bool sampled = sampleFrameClock();
  errorCheckTimerFired();
  deviceStatusChecckTimerFired();
  return sampled;
}

IOReturn VelmorUSBAudioDevice3::errorCheckTimerFired() {
  if (++m_errorCheckTicks < kErrorCheckTicks) return kIOReturnSuccess;
  m_errorCheckTicks = 0;
  if (USDStatusBlock* block = getStatusBlock()) {
    __atomic_store_n(&block->streamingError, 0, __ATOMIC_SEQ_CST);
  }
  const UInt64 previous = __atomic_fetch_and(&m_errorWord, ~UInt64{1}, __ATOMIC_SEQ_CST);
  // An error reported while no client runs the hardware has nothing to
  // restart: the bit is only cleared.
  if (!(previous & 1) || !isHardwareRunning() || !m_engine) return kIOReturnSuccess;
  m_engine->performAudioEngineStop();
  m_currentPowerState = kVelmorAudioPowerIdle;
  const IOReturn result = startEngineWithClearedStatus();
  if (result != kIOReturnSuccess) {
    m_errorCheckTicks = 0;
    // The plug-in held the lock word for a moment: the next check tries again.
    if (result == kIOReturnBusy) __atomic_fetch_or(&m_errorWord, UInt64{1}, __ATOMIC_SEQ_CST);
    return result;
  }
  m_currentPowerState = kVelmorAudioPowerActive;
  sendNotificationK2U(kK2UNotificationPowerState, 1);
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioDevice3::deviceStatusChecckTimerFired() {
  if (++m_statusPollTicks < kStatusPollTicks) return kIOReturnSuccess;
  m_statusPollTicks = 0;
  return checkDeviceStatusChangeHandler(false);
}

IOReturn VelmorUSBAudioDevice3::checkDeviceStatusChangeHandler(bool retryOnStall) {
  constexpr UInt32 kPoll = kRecoveryPollDeviceStatus | kRecoveryDeviceRate;
  if ((m_recoveryFlags & kPoll) != kPoll) return kIOReturnSuccess;
  SInt32 index = -1;
  IOReturn result = getDeviceClockSource(&index, retryOnStall);
  if (result != kIOReturnSuccess) return result;
  UInt32 rate = 0;
  result = getDeviceCurrentSampleRate(&rate, retryOnStall);
  if (result != kIOReturnSuccess) return result;
  if (!m_engine || !m_engine->isAvailableSampleRate(rate)) return kIOReturnSuccess;
  const bool rateChanged = rate != m_engine->getSampleRate()->whole;
  // An index that cannot be taken (255 for none, or beyond the names) is no
  // change: the engine would be restarted on every poll for nothing.
  const bool clockChanged =
      index != static_cast<SInt32>(m_clockSourceIndex) && isAdoptableClockSource(index);
  if (!rateChanged && !clockChanged) return kIOReturnSuccess;
  const bool running = beginEngineChange();
  if (clockChanged) adoptClockSource(index);
  if (rateChanged) {
    if (m_recoveryFlags & kRecoveryDeviceRateOnly) m_engine->limitAvailableFormats(rate);
    const IOAudioSampleRate pair{rate, 0};
    m_engine->performFormatChange(nullptr, nullptr, &pair);
    m_engine->setSampleRate(&pair);
  }
  endEngineChange(running);
  sendNotificationK2U(kK2UNotificationConfigurationChanged, rate);
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioDevice3::getCurrentFrameNumber(UInt64* frame, UInt64* time,
                                                      bool waitForEdge) {
  if (!m_usbDevice) return kIOReturnError;
  if (!waitForEdge) {
    AbsoluteTime readTime = 0;
    const UInt64 number = m_usbDevice->getFrameNumber(&readTime);
    if (frame) *frame = number;
    if (time) *time = readTime;
    return kIOReturnSuccess;
  }
  // A frame number of 0 is the host's answer for a device that is gone; its
  // frame clock does not advance, so there is no edge to wait for.
  const UInt64 first = m_usbDevice->getFrameNumber();
  if (first == 0) return kIOReturnNoDevice;
  const UInt64 deadline = uptime() + kEdgeWaitNanos;
  UInt64 before = 0;
  UInt64 after = 0;
  UInt64 number = first;
  do {
    before = uptime();
    number = m_usbDevice->getFrameNumber();
    after = uptime();
  } while (number == first && after < deadline);
  if (number == 0) return kIOReturnNoDevice;
  bool settled = false;
  UInt64 previous = number;
  for (int i = 0; i < kSettleReads && !settled; ++i) {
    const UInt64 next = m_usbDevice->getFrameNumber();
    settled = next == previous;
    previous = next;
  }
  if (!settled || after >= deadline || after - before > kMaxReadNanos) return kIOReturnError;
  if (frame) *frame = previous;
  if (time) *time = after;
  return kIOReturnSuccess;
}

bool VelmorUSBAudioDevice3::sampleFrameClock() {
  const bool first = m_referenceFrame == 0;
  UInt64 frame = 0;
  UInt64 time = 0;
  bool sampled = false;
  for (int i = 0; i < (first ? kReferenceTries : 1) && !sampled; ++i) {
    sampled = getCurrentFrameNumber(&frame, &time, true) == kIOReturnSuccess;
  }
  UInt64 nanos = 0;
  if (sampled) absolutetime_to_nanoseconds(time, &nanos);
  IOLockLock(m_frameClockLock);
  if (first) {
    m_nanosPerFrameFilter.initialize(kNanosPerFrame);
    if (sampled) m_nanosPerFrame = kNanosPerFrame;
  } else if (sampled) {
    const UInt64 perFrame = frame > m_referenceFrame
                                ? (nanos - m_referenceTimeNanos) / (frame - m_referenceFrame)
                                : kNanosPerFrame;
    m_nanosPerFrame = m_nanosPerFrameFilter.calcurate(perFrame);
  }
  if (sampled) {
    m_referenceFrame = frame;
    m_referenceTimeNanos = nanos;
    m_lastFrame = frame;
    m_lastFrameTime = time;
  }
  IOLockUnlock(m_frameClockLock);
  return sampled;
}

void VelmorUSBAudioDevice3::clearFrameClockState() {
  IOLockLock(m_frameClockLock);
  m_lastFrame = 0;
  m_lastFrameTime = 0;
  m_referenceFrame = 0;
  m_referenceTimeNanos = 0;
  m_nanosPerFrame = 0;
  IOLockUnlock(m_frameClockLock);
}

UInt64 VelmorUSBAudioDevice3::calcTimeStamp(UInt64 frame, UInt32 position, UInt32 units) {
  IOLockLock(m_frameClockLock);
  if (m_referenceFrame == 0) {
    IOLockUnlock(m_frameClockLock);
    return velmorUptimeNanos();
  }
  const auto frames = static_cast<SInt64>(frame - m_referenceFrame);
  UInt64 stamp =
      m_referenceTimeNanos + static_cast<UInt64>(frames * static_cast<SInt64>(m_nanosPerFrame));
  if (units) stamp -= static_cast<UInt64>(units - position) * m_nanosPerFrame / units;
  IOLockUnlock(m_frameClockLock);
  return stamp;
}
