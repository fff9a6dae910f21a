/*
 * Runs the device side of the audio driver: hardware bring-up and teardown, the clock-source
 * selector, the service timer, power changes and recovery from stream errors. Bring-up reads the
 * "RecoveryFlags" property before it sets up the configuration, engine, timer and status
 * interrupt, in that order, because those steps branch on it. A timer tick samples the frame clock
 * first and then runs the error check and the status poll. Streams raise the error word
 * atomically; the error check, sleep and stop clear it.
 */
#include "VelmorUSBAudioDevice2.h"

#include <libkern/c++/OSNumber.h>
#include <libkern/c++/OSString.h>

#include "VelmorUSBAudioConfiguration3.h"
#include "VelmorUSBAudioEngine2.h"
#include "VelmorUSBAudioRecoveryFlags.h"

OSDefineMetaClassAndStructors(VelmorUSBAudioDevice2, IOAudioDevice)

namespace {

// Eight ticks of 128 ms put the error checks about 1024 ms apart. The 16 ms retry ticks count too,
// so the spacing shrinks while the frame clock cannot be sampled.
constexpr UInt32 kErrorCheckTicks = 8;
constexpr UInt32 kTimerPeriodMs = 128;
constexpr UInt32 kTimerRetryPeriodMs = 16;
constexpr UInt32 kMuteAfterChangeMs = 2000;
constexpr UInt32 kOneShotAfterWakeMs = 800;

}  // namespace

bool VelmorUSBAudioDevice2::init(OSDictionary* dictionary) {
  return frameClock_.init() && IOAudioDevice::init(dictionary);
}

// A null engine counts as not running, so callers may pass getCurrentAudioEngine() unchecked. The
// result must reach resumeAfterChange(), or an engine paused here stays paused.
bool VelmorUSBAudioDevice2::pauseForChange(VelmorUSBAudioEngine2* engine) {
  const bool running = engine && engine->getState() == kIOAudioEngineRunning;
  if (running) engine->pauseAudioEngine();
  return running;
}

void VelmorUSBAudioDevice2::resumeAfterChange(VelmorUSBAudioEngine2* engine, bool paused) {
  if (!paused) return;
  // The mute is set before the resume, so the engine does not run unmuted between the two calls.
  engine->setMuteTimeoutMS(kMuteAfterChangeMs);
  engine->resumeAudioEngine();
}

bool VelmorUSBAudioDevice2::start(IOService* provider) {
  // The walk stops at the nearest USB host device, which may be the provider itself. It has to
  // come before IOAudioDevice::start(), which calls initHardware(), and that fails without
  // usbDevice_.
  for (IOService* candidate = provider; candidate && !usbDevice_;
       candidate = candidate->getProvider()) {
    usbDevice_ = OSDynamicCast(IOUSBHostDevice, candidate);
  }
  if (!usbDevice_) return false;
  if (IOAudioDevice::start(provider)) return true;
  usbDevice_ = nullptr;
  return false;
}

bool VelmorUSBAudioDevice2::initHardware(IOService* provider) {
  if (!IOAudioDevice::initHardware(provider) || !usbDevice_ || !openUSBDevice(provider)) {
    return false;
  }
  auto* flags = OSDynamicCast(OSNumber, getProperty("RecoveryFlags"));
  // A missing property, or one that is not a number, reads as 0, which leaves every recovery
  // branch off.
  recoveryFlags_ = flags ? flags->unsigned32BitValue() : 0;
  const char* name = (recoveryFlags_ & kRecoveryShortNames) ? "Velmor USB" : "Velmor Quenhardt USB";
  setDeviceName(name);
  setDeviceShortName(name);
  setManufacturerName("Velmor");
  if (recoveryFlags_ & kRecoveryNoTransportType) {
    setProperty("IOAudioDeviceLocalizedBundle",
                "../../../Library/Audio/Plug-Ins/HAL/VelmorQuenhardtUSBAudio.driver");
    setProperty("IOAudioDeviceIconName", "usb");
    setProperty("IOAudioDeviceIconType", "icns");
  } else {
    setDeviceTransportType(kIOAudioDeviceTransportTypeUSB);
  }
  // The chain stops at the first failure, and its order matters: the engine picks its stream type
  // from the configuration, and the first timer tick may already poll the status against the
  // engine.
  if (configureDevice() != kIOReturnSuccess || createAudioEngine() != kIOReturnSuccess ||
      !startTimer() || startStatusInterrupt() != kIOReturnSuccess) {
    statusInterrupt_.stop();
    // Does nothing when the failure came before the timer was made.
    stopTimer();
    // No stop follows a failed start: the engine goes here, or it would
    // hold this device and keep its streams' interfaces.
    deactivateAllAudioEngines();
    // Start fails with the device unconfigured.
    usbDevice_->setConfiguration(0, true);
    closeUSBDevice(provider);
    return false;
  }
  setConfigurationApplicationBundle(VELMOR_CONTROLPANEL_BUNDLE_ID);
  return true;
}

// Opens the provider only when it is itself the USB host device. With another provider there is
// nothing to open here, and the answer is still true.
bool VelmorUSBAudioDevice2::openUSBDevice(IOService* provider) {
  auto* device = OSDynamicCast(IOUSBHostDevice, provider);
  return !device || device->open(this);
}

void VelmorUSBAudioDevice2::closeUSBDevice(IOService* provider) {
  auto* device = OSDynamicCast(IOUSBHostDevice, provider);
  // The isOpen() test lets willTerminate() and stop() both call this: the second call finds the
  // device closed and does nothing.
  if (device && device->isOpen(this)) device->close(this);
}

bool VelmorUSBAudioDevice2::willTerminate(IOService* provider, IOOptionBits options) {
  // A terminating provider waits for its clients to close it, so the close is not left to stop().
  closeUSBDevice(provider);
  return IOAudioDevice::willTerminate(provider, options);
}

void VelmorUSBAudioDevice2::stop(IOService* provider) {
  // Power changes and the timer go first, so neither runs while the rest is
  // torn down.
  PMstop();
  stopTimer();
  statusInterrupt_.stop();
  closeUSBDevice(provider);
  IOAudioDevice::stop(provider);
  // Dropped only after the superclass has stopped, so getUSBDevice() still answers during that
  // teardown.
  usbDevice_ = nullptr;
  frameClock_.clear();
  __atomic_store_n(&errorWord_, 0, __ATOMIC_SEQ_CST);
}

// Also runs for a device whose init or start failed, so the objects released here may never have
// been made; OSSafeReleaseNULL accepts null.
void VelmorUSBAudioDevice2::free() {
  frameClock_.free();
  statusInterrupt_.releaseBuffer();
  OSSafeReleaseNULL(clockSourceNames_);
  OSSafeReleaseNULL(clockSourceControl_);
  OSSafeReleaseNULL(configuration_);
  IOAudioDevice::free();
}

// Engines enter the family's array through activateAudioEngine(), so this answers null until then,
// and callers have to check for it.
VelmorUSBAudioEngine2* VelmorUSBAudioDevice2::getCurrentAudioEngine() const {
  for (unsigned int i = 0; audioEngines && i < audioEngines->getCount(); ++i) {
    if (auto* engine = OSDynamicCast(VelmorUSBAudioEngine2, audioEngines->getObject(i))) {
      return engine;
    }
  }
  return nullptr;
}

void VelmorUSBAudioDevice2::eraseInputSampleBuffer() {
  if (VelmorUSBAudioEngine2* engine = getCurrentAudioEngine()) engine->eraseInputSampleBuffer();
}

// Engine and clock sources.

IOReturn VelmorUSBAudioDevice2::createAudioEngine() {
  auto* engine = new VelmorUSBAudioEngine2;
  if (!engine->init(nullptr)) {
    engine->release();
    return kIOReturnError;
  }
  if (recoveryFlags_ & kRecoveryClockSources) {
    readClockSources();
    // Without names the engine goes on without a selector. The selector is added before
    // activation, so the engine is published with it.
    if (clockSourceNames_ && createClockSource(engine, true) != kIOReturnSuccess) {
      engine->release();
      return kIOReturnError;
    }
  }
  const IOReturn result = activateAudioEngine(engine);
  // Activation takes its own reference, so the one from new is dropped whether it succeeded or
  // not.
  engine->release();
  return result;
}

// The returned array belongs to this method: it is either released or stored in clockSourceNames_.
// A null or empty answer leaves the earlier names in place.
void VelmorUSBAudioDevice2::readClockSources() {
  OSArray* names = requests().readClockSourceNames();
  if (!names || names->getCount() == 0) {
    OSSafeReleaseNULL(names);
    return;
  }
  OSSafeReleaseNULL(clockSourceNames_);
  clockSourceNames_ = names;
  // With 3 names, an answer of 2 is kept, while an answer of 3 or a failed request gives 0.
  SInt32 index = -1;
  const bool answered = requests().getDeviceClockSource(&index, false) == kIOReturnSuccess;
  // 255 (none) or an index past the names: the first source.
  clockSourceIndex_ =
      answered && index >= 0 && static_cast<UInt32>(index) < names->getCount() ? index : 0;
}

// Builds a selector with one selection for each name, whose value is the name's index. Without
// names or an engine there is nothing to build, which counts as success.
IOReturn VelmorUSBAudioDevice2::createClockSource(VelmorUSBAudioEngine2* engine, bool replace) {
  if (!clockSourceNames_ || !engine) return kIOReturnSuccess;
  if (clockSourceControl_ && replace) {
    // The old control leaves the engine before its reference is dropped. If the removal fails, the
    // old control stays in place.
    const IOReturn result = engine->removeDefaultAudioControl(clockSourceControl_);
    if (result != kIOReturnSuccess) return result;
    OSSafeReleaseNULL(clockSourceControl_);
  }
  IOAudioSelectorControl* control = IOAudioSelectorControl::create(
      static_cast<SInt32>(clockSourceIndex_), 0, "All Channels", 0,
      kIOAudioSelectorControlSubTypeClockSource, kIOAudioControlUsageInput);
  if (!control) return kIOReturnSuccess;
  for (unsigned int i = 0; i < clockSourceNames_->getCount(); ++i) {
    auto* name = OSDynamicCast(OSString, clockSourceNames_->getObject(i));
    // An entry that is not a string gets an empty label but keeps its number, so selection values
    // stay equal to the source indices.
    control->addAvailableSelection(static_cast<SInt32>(i), name ? name->getCStringNoCopy() : "");
  }
  control->setValueChangeHandler(clockSourceChangeHandler, this);
  OSSafeReleaseNULL(clockSourceControl_);
  // The reference from create() is kept here, so that setGenericClockSource() can update the
  // control later and free() can release it.
  clockSourceControl_ = control;
  engine->addDefaultAudioControl(control);
  return kIOReturnSuccess;
}

// Called by the family when a client picks a source. An error returned from here makes the family
// keep the control's old value.
IOReturn VelmorUSBAudioDevice2::clockSourceChangeHandler(OSObject* target, IOAudioControl* control,
                                                         SInt32, SInt32 newValue) {
  auto* device = OSDynamicCast(VelmorUSBAudioDevice2, target);
  if (!device || !control || control->getSubType() != kIOAudioSelectorControlSubTypeClockSource) {
    return kIOReturnBadArgument;
  }
  const UInt32 count = device->clockSourceNames_ ? device->clockSourceNames_->getCount() : 0;
  // Refused before the device hears of it.
  if (newValue < 0 || static_cast<UInt32>(newValue) >= count) return kIOReturnBadArgument;
  const auto index = static_cast<UInt32>(newValue);
  if (index != device->clockSourceIndex_) {
    const bool readBack = !(device->recoveryFlags_ & kRecoveryStatusInterrupt);
    IOReturn result = device->requests().selectDeviceClockSource(index, readBack);
    // This stores the new index before the status check below, which compares the device's answer
    // with the stored one and so does not take this selection for a further change.
    if (result == kIOReturnSuccess) result = device->setGenericClockSource(index);
    // The device may have changed its rate together with its clock.
    if (result == kIOReturnSuccess) result = device->checkDeviceStatusChangeHandler(true);
    if (result != kIOReturnSuccess) return result;
  }
  device->clockSourceIndex_ = index;
  return kIOReturnSuccess;
}

// Updates the driver's side only; no request goes to the device. Without names, 0 is the one valid
// index.
IOReturn VelmorUSBAudioDevice2::setGenericClockSource(UInt32 index) {
  const UInt32 count = clockSourceNames_ ? clockSourceNames_->getCount() : 0;
  if (count == 0) {
    if (index != 0) return kIOReturnBadArgument;
  } else if (index >= count) {
    return kIOReturnBadArgument;
  }
  clockSourceIndex_ = index;
  VelmorUSBAudioEngine2* engine = getCurrentAudioEngine();
  if (!clockSourceControl_ || !engine) return kIOReturnSuccess;
  const bool paused = pauseForChange(engine);
  engine->beginConfigurationChange();
  // Sets the value and notifies clients without calling the change handler, so the index is not
  // sent back to the device.
  clockSourceControl_->hardwareValueChanged(static_cast<SInt32>(index));
  engine->completeConfigurationChange();
  resumeAfterChange(engine, paused);
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioDevice2::updateClockSourceNames() {
  OSArray* names = requests().readClockSourceNames();
  if (!names) return kIOReturnNoMemory;
  IOReturn result = kIOReturnSuccess;
  if (names->getCount() > 0) {
    OSSafeReleaseNULL(clockSourceNames_);
    clockSourceNames_ = names;
    // The member now owns the array, so the release below must not drop it. An empty array is
    // released there instead, and the earlier names stay.
    names = nullptr;
    result = createClockSource(getCurrentAudioEngine(), true);
  }
  OSSafeReleaseNULL(names);
  return result;
}

// Service timer and power.

bool VelmorUSBAudioDevice2::startTimer() {
  IOWorkLoop* loop = getWorkLoop();
  if (!loop) return false;
  timer_ = IOTimerEventSource::timerEventSource(this, timerFiredAction);
  if (!timer_ || loop->addEventSource(timer_) != kIOReturnSuccess) {
    // A null timer_ is what stopTimer() and the power code take to mean that no timer runs.
    OSSafeReleaseNULL(timer_);
    return false;
  }
  // The first tick is run directly, so the frame clock is sampled without waiting 128 ms.
  timerFiredFunction();
  timer_->setTimeoutMS(kTimerPeriodMs);
  return true;
}

void VelmorUSBAudioDevice2::stopTimer() {
  if (!timer_) return;
  timer_->cancelTimeout();
  if (IOWorkLoop* loop = getWorkLoop()) loop->removeEventSource(timer_);
  OSSafeReleaseNULL(timer_);
}

void VelmorUSBAudioDevice2::timerFiredAction(OSObject* owner, IOTimerEventSource* sender) {
  auto* device = OSDynamicCast(VelmorUSBAudioDevice2, owner);
  if (!device) return;
  // A timeout fires once, so each tick has to arm the next. A failed frame clock sample is tried
  // again after 16 ms instead of 128 ms.
  sender->setTimeoutMS(device->timerFiredFunction() ? kTimerPeriodMs : kTimerRetryPeriodMs);
}

bool VelmorUSBAudioDevice2::timerFiredFunction() {
  // Sampled before the checks, which may pause and restart the engine. Their results do not affect
  // the next period.
  const bool sampled = frameClock_.sample(usbDevice_);
  errorCheckTimerFired();
  deviceStatusChecckTimerFired();
  return sampled;
}

UInt64 VelmorUSBAudioDevice2::calcTimeStamp(UInt64 frame, UInt32 position, UInt32 units) {
  return frameClock_.calcTimeStamp(frame, position, units);
}

IOReturn VelmorUSBAudioDevice2::performPowerStateChange(IOAudioDevicePowerState oldPowerState,
                                                        IOAudioDevicePowerState newPowerState,
                                                        UInt32* microsecondsUntilComplete) {
  IOReturn result = IOAudioDevice::performPowerStateChange(oldPowerState, newPowerState,
                                                           microsecondsUntilComplete);
  VelmorUSBAudioEngine2* engine = getCurrentAudioEngine();
  if (newPowerState == kIOAudioDeviceSleep && timer_) {
    // This change stays open through sleep and is completed on the way out of it.
    if (engine) engine->beginConfigurationChange();
    timer_->cancelTimeout();
    // Samples from before sleep are dropped, and so is a pending stream error; waking takes a
    // fresh sample before the engine's change is completed.
    frameClock_.clear();
    __atomic_store_n(&errorWord_, 0, __ATOMIC_SEQ_CST);
  }
  if (oldPowerState == kIOAudioDeviceSleep && result == kIOReturnSuccess && timer_) {
    timerFiredFunction();
    result = timer_->setTimeoutMS(kTimerPeriodMs);
    if (engine) {
      engine->completeConfigurationChange();
      // Runs the engine even without clients, so the device is clocked again.
      if (recoveryFlags_ & kRecoveryOneShotAfterWake) {
        result = engine->startAudioEngineOneShot(kOneShotAfterWakeMs, kOneShotAfterWakeMs);
      }
      if (newPowerState == kIOAudioDeviceActive) engine->setMuteTimeoutMS(kMuteAfterChangeMs);
    }
  }
  return result;
}

// Error recovery.

IOReturn VelmorUSBAudioDevice2::errorCheckTimerFired() {
  if (++errorCheckTicks_ < kErrorCheckTicks) return kIOReturnSuccess;
  errorCheckTicks_ = 0;
  // Reading and clearing in one atomic step loses no error: one raised just afterwards stays set
  // for the next check. Clearing the bit also lets clipOutputSamples() write to the ring again.
  const bool wasSet = __atomic_fetch_and(&errorWord_, ~UInt64{1}, __ATOMIC_SEQ_CST) & 1;
  VelmorUSBAudioEngine2* engine = getCurrentAudioEngine();
  if (!wasSet || !engine) return kIOReturnSuccess;
  engine->pauseAudioEngine();
  engine->beginConfigurationChange();
  engine->completeConfigurationChange();
  engine->setMuteTimeoutMS(kMuteAfterChangeMs);
  return engine->resumeAudioEngine();
}
