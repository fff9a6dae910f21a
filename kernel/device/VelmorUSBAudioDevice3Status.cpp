// The status interrupt and its handlers, the service timer and the frame
// clock it samples.
#include "VelmorUSBAudioDevice3.h"
#include "VelmorUSBAudioEngine3.h"

namespace {

// Used in place of kTimerPeriodMs when sampling the frame clock failed, so that the next attempt
// comes after 16 ms.
constexpr UInt32 kTimerRetryPeriodMs = 16;
// Counted in timer firings, not milliseconds: the check runs on every eighth firing, which is 8 x
// 16 = 128 ms apart while each sample fails and the timer stays on its retry period.
constexpr UInt32 kErrorCheckTicks = 8;
constexpr UInt32 kStatusPollTicks = 2;

}  // namespace

// Maps a status code from the device to the handler that reads the new value back. The owner is
// cast without a check, so it must be a VelmorUSBAudioDevice3. Unknown codes are ignored and the
// handlers' results are dropped.
void VelmorUSBAudioDevice3::statusChanged(IOService* owner, UInt8 code) {
  auto* device = static_cast<VelmorUSBAudioDevice3*>(owner);
  switch (code) {
    case kVendorRequestClockSourceName:
      device->updatedClockSourceNames();
      break;
    case kVendorRequestCurrentClockSource:
      device->updatedClockSource();
      break;
    case kVendorRequestChannelName:
      device->updatedChannelNames();
      break;
    case kVendorRequestCurrentSampleRate:
      device->updatedSampleRate();
      break;
    case kVendorRequestLatencyTable:
      device->updatedSampleLatency();
      break;
    default:
      break;
  }
}

// Stops a running engine before a change and returns whether the hardware was running. The caller
// must pass that value to endEngineChange() on every path, or the engine stays stopped. It has to
// be read before the stop, since it records the state to return to.
bool VelmorUSBAudioDevice3::beginEngineChange() {
  const bool running = isHardwareRunning();
  if (running && engine_) {
    engine_->performAudioEngineStop();
    currentPowerState_ = kVelmorAudioPowerIdle;
  }
  return running;
}

// Restarts only what beginEngineChange() found running. If the restart fails, the power state
// stays idle, and the caller is not told because nothing is returned.
void VelmorUSBAudioDevice3::endEngineChange(bool running) {
  if (!running || !engine_) return;
  if (startEngineWithClearedStatus() == kIOReturnSuccess) {
    currentPowerState_ = kVelmorAudioPowerActive;
  }
}

// Needs a non-null engine_, which updatedSampleRate() checks first. The engine is restarted even
// when the rate change fails, and the result of the change is what the caller gets.
IOReturn VelmorUSBAudioDevice3::changeEngineSampleRate(UInt32 rate) {
  const bool running = beginEngineChange();
  const IOReturn result = engine_->performSampleRateChange(rate);
  endEngineChange(running);
  return result;
}

IOReturn VelmorUSBAudioDevice3::updatedSampleRate() {
  UInt32 rate = 0;
  getDeviceCurrentSampleRate(&rate, true);
  // The result of the read is not looked at. The rate starts at 0, so a read that stores nothing
  // ends here.
  if (rate == 0 || !engine_) return kIOReturnError;
  // An engine already at this rate is not stopped, but the notification below is still sent.
  if (rate != engine_->getSampleRate()->whole) {
    const IOReturn result = changeEngineSampleRate(rate);
    if (result != kIOReturnSuccess) return result;
  }
  sendNotificationK2U(kK2UNotificationConfigurationChanged, rate);
  return kIOReturnSuccess;
}

// With three names, indexes 0 to 2 are accepted, while -1, 3 and 255 are refused. Without a name
// list only index 0 passes.
bool VelmorUSBAudioDevice3::isAdoptableClockSource(SInt32 index) const {
  if (!clockSourceNames_) return index == 0;
  return index >= 0 && static_cast<UInt32>(index) < clockSourceNames_->getCount();
}

// A refused index leaves both the member and the property untouched. The property is published
// only when there is a name list for it to point into.
bool VelmorUSBAudioDevice3::adoptClockSource(SInt32 index) {
  if (!isAdoptableClockSource(index)) return false;
  clockSourceIndex_ = static_cast<UInt32>(index);
  if (clockSourceNames_) setProperty("clock source", clockSourceIndex_, 32);
  return true;
}

IOReturn VelmorUSBAudioDevice3::updatedClockSource() {
  SInt32 index = -1;
  IOReturn result = getDeviceClockSource(&index, true);
  if (result != kIOReturnSuccess) return result;
  // Returning here for an unchanged source avoids interrupting the audio and sending a
  // notification.
  if (index == static_cast<SInt32>(clockSourceIndex_)) return kIOReturnSuccess;
  const bool running = beginEngineChange();
  const bool taken = adoptClockSource(index);
  // Runs before the refusal is reported, so that an index that cannot be taken does not leave the
  // engine stopped.
  endEngineChange(running);
  if (!taken) return kIOReturnBadArgument;
  sendNotificationK2U(kK2UNotificationConfigurationChanged,
                      engine_ ? engine_->getSampleRate()->whole : 0);
  return kIOReturnSuccess;
}

// Stops the engine, runs the given member function on it, and restarts it if it was running.
// Without an engine it reports success and sends no notification.
IOReturn VelmorUSBAudioDevice3::refreshEngine(void (VelmorUSBAudioEngine3::*refresh)()) {
  if (!engine_) return kIOReturnSuccess;
  const bool running = beginEngineChange();
  (engine_->*refresh)();
  endEngineChange(running);
  sendNotificationK2U(kK2UNotificationConfigurationChanged, 0);
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioDevice3::updatedChannelNames() {
  return refreshEngine(&VelmorUSBAudioEngine3::performUpdateChannelNames);
}

// Does not go through refreshEngine() because the names belong to the device: they are updated
// even without an engine, and the notification goes out whatever the result.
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
  // The timer source fires once per timeout, so each firing must arm the next. The early return
  // above, taken for an inactive device, therefore ends the chain.
  sender->setTimeoutMS(sampled ? kTimerPeriodMs : kTimerRetryPeriodMs);
}

// Both checks count their own firings and run whether or not the sample succeeded; only the sample
// decides the next period.
bool VelmorUSBAudioDevice3::timerFiredFunction() {
  const bool sampled = sampleFrameClock();
  errorCheckTimerFired();
  deviceStatusChecckTimerFired();
  return sampled;
}

IOReturn VelmorUSBAudioDevice3::errorCheckTimerFired() {
  if (++errorCheckTicks_ < kErrorCheckTicks) return kIOReturnSuccess;
  errorCheckTicks_ = 0;
  if (USDStatusBlock* block = getStatusBlock()) {
    __atomic_store_n(&block->streamingError, 0, __ATOMIC_SEQ_CST);
  }
  // Clears bit 0 and reads the old word in one atomic step, so an error reported at the same
  // moment is either seen now or kept for the next check. Other bits survive: 5 becomes 4 and
  // counts as an error.
  const UInt64 previous = __atomic_fetch_and(&errorWord_, ~UInt64{1}, __ATOMIC_SEQ_CST);
  // An error reported while no client runs the hardware has nothing to
  // restart: the bit is only cleared.
  if (!(previous & 1) || !isHardwareRunning() || !engine_) return kIOReturnSuccess;
  engine_->performAudioEngineStop();
  currentPowerState_ = kVelmorAudioPowerIdle;
  const IOReturn result = startEngineWithClearedStatus();
  if (result != kIOReturnSuccess) {
    errorCheckTicks_ = 0;
    // The plug-in held the lock word for a moment: the next check tries again.
    if (result == kIOReturnBusy) __atomic_fetch_or(&errorWord_, UInt64{1}, __ATOMIC_SEQ_CST);
    return result;
  }
  currentPowerState_ = kVelmorAudioPowerActive;
  sendStreamingRunning();
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioDevice3::deviceStatusChecckTimerFired() {
  if (++statusPollTicks_ < kStatusPollTicks) return kIOReturnSuccess;
  statusPollTicks_ = 0;
  return checkDeviceStatusChangeHandler(false);
}

// Compares the device's clock source and rate with the engine's and adopts what differs. It does
// nothing unless both recovery flags are set.
IOReturn VelmorUSBAudioDevice3::checkDeviceStatusChangeHandler(bool retryOnStall) {
  constexpr UInt32 kPoll = kRecoveryPollDeviceStatus | kRecoveryDeviceRate;
  if ((recoveryFlags_ & kPoll) != kPoll) return kIOReturnSuccess;
  SInt32 index = -1;
  IOReturn result = getDeviceClockSource(&index, retryOnStall);
  if (result != kIOReturnSuccess) return result;
  UInt32 rate = 0;
  result = getDeviceCurrentSampleRate(&rate, retryOnStall);
  if (result != kIOReturnSuccess) return result;
  // A rate the engine does not offer ends the poll, and a clock change seen in the same poll is
  // then not taken either.
  if (!engine_ || !engine_->isAvailableSampleRate(rate)) return kIOReturnSuccess;
  const bool rateChanged = rate != engine_->getSampleRate()->whole;
  // An index that cannot be taken (255 for none, or beyond the names) is no
  // change: the engine would be restarted on every poll for nothing.
  const bool clockChanged =
      index != static_cast<SInt32>(clockSourceIndex_) && isAdoptableClockSource(index);
  if (!rateChanged && !clockChanged) return kIOReturnSuccess;
  const bool running = beginEngineChange();
  if (clockChanged) adoptClockSource(index);
  if (rateChanged) {
    if (recoveryFlags_ & kRecoveryDeviceRateOnly) engine_->limitAvailableFormats(rate);
    const IOAudioSampleRate pair{rate, 0};
    engine_->performFormatChange(nullptr, nullptr, &pair);
    // performFormatChange() does not store the pair itself. Without this call the next poll would
    // find the same difference and restart the engine again.
    engine_->setSampleRate(&pair);
  }
  endEngineChange(running);
  sendNotificationK2U(kK2UNotificationConfigurationChanged, rate);
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioDevice3::getCurrentFrameNumber(UInt64* frame, UInt64* time,
                                                      bool waitForEdge) {
  return VelmorUSBAudioFrameClock::getCurrentFrameNumber(usbDevice_, frame, time, waitForEdge);
}

bool VelmorUSBAudioDevice3::sampleFrameClock() {
  return frameClock_.sample(usbDevice_);
}

// Converts with the same frameClock_ that sampleFrameClock() feeds from the timer.
UInt64 VelmorUSBAudioDevice3::calcTimeStamp(UInt64 frame, UInt32 position, UInt32 units) {
  return frameClock_.calcTimeStamp(frame, position, units);
}
