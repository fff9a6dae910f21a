// The status interrupt's codes this front-end serves, the status poll, and
// the changes they bring, each made with a running engine paused and muted
// after.
#include "VelmorUSBAudioDevice2.h"
#include "VelmorUSBAudioEngine2.h"
#include "VelmorUSBAudioRecoveryFlags.h"
#include "VelmorUSBAudioStream2.h"

namespace {

// The codes name what changed by the number of the request that reads it.
enum : UInt8 {
  kStatusClockSourceNames = 3,
  kStatusChannelNames = 6,
  kStatusSampleRate = 7,
};

// At 128 ms a tick this polls about every 256 ms, and sooner during the 16 ms retries.
constexpr UInt32 kStatusPollTicks = 2;

}  // namespace

// Without the flag nothing is started, and success lets initHardware() go on.
IOReturn VelmorUSBAudioDevice2::startStatusInterrupt() {
  if (!(recoveryFlags_ & kRecoveryStatusInterrupt)) return kIOReturnSuccess;
  return statusInterrupt_.start(this, usbDevice_, getWorkLoop(), statusChanged);
}

void VelmorUSBAudioDevice2::statusChanged(IOService* owner, UInt8 code) {
  // The owner is the pointer startStatusInterrupt() passed in, so the static cast holds.
  auto* device = static_cast<VelmorUSBAudioDevice2*>(owner);
  switch (code) {
    case kStatusClockSourceNames:
      device->updatedClockSourceNames();
      break;
    case kStatusChannelNames:
      device->updatedChannelNames();
      break;
    case kStatusSampleRate:
      device->updatedSampleRate();
      break;
    default:
      break;
  }
}

IOReturn VelmorUSBAudioDevice2::updatedSampleRate() {
  UInt32 rate = 0;
  requests().getDeviceCurrentSampleRate(&rate, true);
  // A failed read answers 0, which is no rate to change to.
  if (rate == 0) return kIOReturnError;
  VelmorUSBAudioEngine2* engine = getCurrentAudioEngine();
  // A report of the rate already in use ends here, without pausing the engine.
  if (!engine || rate == engine->getSampleRate()->whole) return kIOReturnSuccess;
  const bool paused = pauseForChange(engine);
  const IOReturn result = engine->performSampleRateChange(rate);
  resumeAfterChange(engine, paused);
  return result;
}

IOReturn VelmorUSBAudioDevice2::updatedChannelNames() {
  VelmorUSBAudioEngine2* engine = getCurrentAudioEngine();
  if (!engine) return kIOReturnSuccess;
  const bool paused = pauseForChange(engine);
  engine->beginConfigurationChange();
  engine->performUpdateChannelNames();
  engine->completeConfigurationChange();
  resumeAfterChange(engine, paused);
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioDevice2::updatedClockSourceNames() {
  VelmorUSBAudioEngine2* engine = getCurrentAudioEngine();
  // The pause covers both the removal of the old selector and the adding of the new one. Without
  // an engine, the new names are stored and no selector is made.
  const bool paused = pauseForChange(engine);
  const IOReturn result = updateClockSourceNames();
  resumeAfterChange(engine, paused);
  return result;
}

// Zero channels send no request. The array of names is owned here and released once counted.
UInt32 VelmorUSBAudioDevice2::getNamedChannelCount(bool isInput, UInt32 channels) {
  if (channels == 0) return 0;
  OSArray* names = requests().getDeviceChannelNames(isInput, channels);
  const UInt32 count = VelmorUSBAudioStream2::countNamedChannels(names);
  OSSafeReleaseNULL(names);
  return count;
}

IOReturn VelmorUSBAudioDevice2::deviceStatusChecckTimerFired() {
  if (++statusPollTicks_ < kStatusPollTicks) return kIOReturnSuccess;
  statusPollTicks_ = 0;
  // The poll does not ask for a retry on a stall, whereas the selector's handler does.
  return checkDeviceStatusChangeHandler(false);
}

// Accepts the same range as setGenericClockSource(), so an index that passes here is not refused
// there. With 3 names, 0 to 2 pass and -1 or 255 do not.
bool VelmorUSBAudioDevice2::isAdoptableClockSource(SInt32 index) const {
  if (!clockSourceNames_) return index == 0;
  return index >= 0 && static_cast<UInt32>(index) < clockSourceNames_->getCount();
}

IOReturn VelmorUSBAudioDevice2::checkDeviceStatusChangeHandler(bool retryOnStall) {
  constexpr UInt32 kPoll = kRecoveryPollDeviceStatus | kRecoveryDeviceRate;
  if ((recoveryFlags_ & kPoll) != kPoll) return kIOReturnSuccess;
  SInt32 index = -1;
  IOReturn result = requests().getDeviceClockSource(&index, retryOnStall);
  // A failed read of either value ends the check before the engine is touched.
  if (result != kIOReturnSuccess) return result;
  UInt32 rate = 0;
  result = requests().getDeviceCurrentSampleRate(&rate, retryOnStall);
  if (result != kIOReturnSuccess) return result;
  VelmorUSBAudioEngine2* engine = getCurrentAudioEngine();
  // A rate the engine does not offer ends the whole check, so a clock change reported along with
  // it is not taken either.
  if (!engine || !engine->isAvailableSampleRate(rate)) return kIOReturnSuccess;
  // With index 0 and 48000 Hz in use, an answer of 1 and 48000 changes only the clock, and an
  // answer of 0 and 44100 only the rate.
  const bool rateChanged = rate != engine->getSampleRate()->whole;
  // An index that cannot be taken (255 for none, or beyond the names) is no
  // change: the engine would be paused on every poll for nothing.
  const bool clockChanged =
      index != static_cast<SInt32>(clockSourceIndex_) && isAdoptableClockSource(index);
  if (!rateChanged && !clockChanged) return kIOReturnSuccess;
  const bool paused = pauseForChange(engine);
  engine->beginConfigurationChange();
  // The engine is already paused, so the pause inside this call finds it not running and leaves
  // the resume to this method. A failure here does not stop the rate change, but it is the error
  // returned.
  if (clockChanged) result = setGenericClockSource(static_cast<UInt32>(index));
  if (rateChanged) {
    // The formats are narrowed to the device's rate before the format change to that rate.
    if (recoveryFlags_ & kRecoveryDeviceRateOnly) engine->limitAvailableFormats(rate);
    const IOAudioSampleRate pair{rate, 0};
    const IOReturn changed = engine->performFormatChange(nullptr, nullptr, &pair);
    // The driver started this change itself, so the family has to be told the new rate. After a
    // failed change it is not told.
    if (changed == kIOReturnSuccess) engine->hardwareSampleRateChanged(&pair);
    if (result == kIOReturnSuccess) result = changed;
  }
  engine->completeConfigurationChange();
  resumeAfterChange(engine, paused);
  return result;
}
