#include "VelmorUSBAudioDevice2.h"

#include <libkern/c++/OSNumber.h>
#include <libkern/c++/OSString.h>

#include "VelmorUSBAudioConfiguration3.h"
#include "VelmorUSBAudioEngine2.h"
#include "VelmorUSBAudioRecoveryFlags.h"

OSDefineMetaClassAndStructors(VelmorUSBAudioDevice2, IOAudioDevice)

namespace {

constexpr UInt32 kErrorCheckTicks = 8;
constexpr UInt32 kTimerPeriodMs = 128;
constexpr UInt32 kTimerRetryPeriodMs = 16;
constexpr UInt32 kMuteAfterChangeMs = 2000;
constexpr UInt32 kOneShotAfterWakeMs = 800;

}  // namespace

bool VelmorUSBAudioDevice2::init(OSDictionary* dictionary) {
  return m_frameClock.init() && IOAudioDevice::init(dictionary);
}

bool VelmorUSBAudioDevice2::pauseForChange(VelmorUSBAudioEngine2* engine) {
  const bool running = engine && engine->getState() == kIOAudioEngineRunning;
  if (running) engine->pauseAudioEngine();
  return running;
}

void VelmorUSBAudioDevice2::resumeAfterChange(VelmorUSBAudioEngine2* engine, bool paused) {
  if (!paused) return;
  engine->setMuteTimeoutMS(kMuteAfterChangeMs);
  engine->resumeAudioEngine();
}

bool VelmorUSBAudioDevice2::start(IOService* provider) {
  for (IOService* candidate = provider; candidate && !m_usbDevice;
       candidate = candidate->getProvider()) {
    m_usbDevice = OSDynamicCast(IOUSBHostDevice, candidate);
  }
  if (!m_usbDevice) return false;
  if (IOAudioDevice::start(provider)) return true;
  m_usbDevice = nullptr;
  return false;
}

bool VelmorUSBAudioDevice2::initHardware(IOService* provider) {
  if (!IOAudioDevice::initHardware(provider) || !m_usbDevice || !openUSBDevice(provider)) {
    return false;
  }
  auto* flags = OSDynamicCast(OSNumber, getProperty("RecoveryFlags"));
  m_recoveryFlags = flags ? flags->unsigned32BitValue() : 0;
  const char* name =
      (m_recoveryFlags & kRecoveryShortNames) ? "Velmor USB" : "Velmor Quenhardt USB";
  setDeviceName(name);
  setDeviceShortName(name);
  setManufacturerName("Velmor");
  if (m_recoveryFlags & kRecoveryNoTransportType) {
    setProperty("IOAudioDeviceLocalizedBundle",
                "../../../Library/Audio/Plug-Ins/HAL/VelmorQuenhardtUSBAudio.driver");
    setProperty("IOAudioDeviceIconName", "usb");
    setProperty("IOAudioDeviceIconType", "icns");
  } else {
    setDeviceTransportType(kIOAudioDeviceTransportTypeUSB);
  }
  if (configureDevice() != kIOReturnSuccess || createAudioEngine() != kIOReturnSuccess ||
      !startTimer() || startStatusInterrupt() != kIOReturnSuccess) {
    m_statusInterrupt.stop();
    stopTimer();
    // No stop follows a failed start: the engine goes here, or it would
    // hold this device and keep its streams' interfaces.
    deactivateAllAudioEngines();
    // Start fails with the device unconfigured.
    m_usbDevice->setConfiguration(0, true);
    closeUSBDevice(provider);
    return false;
  }
  setConfigurationApplicationBundle(VELMOR_CONTROLPANEL_BUNDLE_ID);
  return true;
}

bool VelmorUSBAudioDevice2::openUSBDevice(IOService* provider) {
  auto* device = OSDynamicCast(IOUSBHostDevice, provider);
  return !device || device->open(this);
}

void VelmorUSBAudioDevice2::closeUSBDevice(IOService* provider) {
  auto* device = OSDynamicCast(IOUSBHostDevice, provider);
  if (device && device->isOpen(this)) device->close(this);
}

bool VelmorUSBAudioDevice2::willTerminate(IOService* provider, IOOptionBits options) {
  closeUSBDevice(provider);
  return IOAudioDevice::willTerminate(provider, options);
}

void VelmorUSBAudioDevice2::stop(IOService* provider) {
  // Power changes and the timer go first, so neither runs while the rest is
  // torn down.
  PMstop();
  stopTimer();
  m_statusInterrupt.stop();
  closeUSBDevice(provider);
  IOAudioDevice::stop(provider);
  m_usbDevice = nullptr;
  m_frameClock.clear();
  __atomic_store_n(&m_errorWord, 0, __ATOMIC_SEQ_CST);
}

void VelmorUSBAudioDevice2::free() {
  m_frameClock.free();
  m_statusInterrupt.releaseBuffer();
  OSSafeReleaseNULL(m_clockSourceNames);
  OSSafeReleaseNULL(m_clockSourceControl);
  OSSafeReleaseNULL(m_configuration);
  IOAudioDevice::free();
}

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
  if (m_recoveryFlags & kRecoveryClockSources) {
    readClockSources();
    if (m_clockSourceNames && createClockSource(engine, true) != kIOReturnSuccess) {
      engine->release();
      return kIOReturnError;
    }
  }
  const IOReturn result = activateAudioEngine(engine);
  engine->release();
  return result;
}

void VelmorUSBAudioDevice2::readClockSources() {
  OSArray* names = requests().readClockSourceNames();
  if (!names || names->getCount() == 0) {
    OSSafeReleaseNULL(names);
    return;
  }
  OSSafeReleaseNULL(m_clockSourceNames);
  m_clockSourceNames = names;
  SInt32 index = -1;
  const bool answered = requests().getDeviceClockSource(&index, false) == kIOReturnSuccess;
  // 255 (none) or an index past the names: the first source.
  m_clockSourceIndex =
      answered && index >= 0 && static_cast<UInt32>(index) < names->getCount() ? index : 0;
}

IOReturn VelmorUSBAudioDevice2::createClockSource(VelmorUSBAudioEngine2* engine, bool replace) {
  if (!m_clockSourceNames || !engine) return kIOReturnSuccess;
  if (m_clockSourceControl && replace) {
    const IOReturn result = engine->removeDefaultAudioControl(m_clockSourceControl);
    if (result != kIOReturnSuccess) return result;
    OSSafeReleaseNULL(m_clockSourceControl);
  }
  IOAudioSelectorControl* control = IOAudioSelectorControl::create(
      static_cast<SInt32>(m_clockSourceIndex), 0, "All Channels", 0,
      kIOAudioSelectorControlSubTypeClockSource, kIOAudioControlUsageInput);
  if (!control) return kIOReturnSuccess;
  for (unsigned int i = 0; i < m_clockSourceNames->getCount(); ++i) {
    auto* name = OSDynamicCast(OSString, m_clockSourceNames->getObject(i));
    control->addAvailableSelection(static_cast<SInt32>(i), name ? name->getCStringNoCopy() : "");
  }
  control->setValueChangeHandler(clockSourceChangeHandler, this);
  OSSafeReleaseNULL(m_clockSourceControl);
  m_clockSourceControl = control;
  engine->addDefaultAudioControl(control);
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioDevice2::clockSourceChangeHandler(OSObject* target, IOAudioControl* control,
                                                         SInt32, SInt32 newValue) {
  auto* device = OSDynamicCast(VelmorUSBAudioDevice2, target);
  if (!device || !control || control->getSubType() != kIOAudioSelectorControlSubTypeClockSource) {
    return kIOReturnBadArgument;
  }
  const UInt32 count = device->m_clockSourceNames ? device->m_clockSourceNames->getCount() : 0;
  // Refused before the device hears of it.
  if (newValue < 0 || static_cast<UInt32>(newValue) >= count) return kIOReturnBadArgument;
  const auto index = static_cast<UInt32>(newValue);
  if (index != device->m_clockSourceIndex) {
    const bool readBack = !(device->m_recoveryFlags & kRecoveryStatusInterrupt);
    IOReturn result = device->requests().selectDeviceClockSource(index, readBack);
    if (result == kIOReturnSuccess) result = device->setGenericClockSource(index);
    // The device may have changed its rate together with its clock.
    if (result == kIOReturnSuccess) result = device->checkDeviceStatusChangeHandler(true);
    if (result != kIOReturnSuccess) return result;
  }
  device->m_clockSourceIndex = index;
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioDevice2::setGenericClockSource(UInt32 index) {
  const UInt32 count = m_clockSourceNames ? m_clockSourceNames->getCount() : 0;
  if (count == 0) {
    if (index != 0) return kIOReturnBadArgument;
  } else if (index >= count) {
    return kIOReturnBadArgument;
  }
  m_clockSourceIndex = index;
  VelmorUSBAudioEngine2* engine = getCurrentAudioEngine();
  if (!m_clockSourceControl || !engine) return kIOReturnSuccess;
  const bool paused = pauseForChange(engine);
  engine->beginConfigurationChange();
  m_clockSourceControl->hardwareValueChanged(static_cast<SInt32>(index));
  engine->completeConfigurationChange();
  resumeAfterChange(engine, paused);
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioDevice2::updateClockSourceNames() {
  OSArray* names = requests().readClockSourceNames();
  if (!names) return kIOReturnNoMemory;
  IOReturn result = kIOReturnSuccess;
  if (names->getCount() > 0) {
    OSSafeReleaseNULL(m_clockSourceNames);
    m_clockSourceNames = names;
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
  m_timer = IOTimerEventSource::timerEventSource(this, timerFiredAction);
  if (!m_timer || loop->addEventSource(m_timer) != kIOReturnSuccess) {
    OSSafeReleaseNULL(m_timer);
    return false;
  }
  timerFiredFunction();
  m_timer->setTimeoutMS(kTimerPeriodMs);
  return true;
}

void VelmorUSBAudioDevice2::stopTimer() {
  if (!m_timer) return;
  m_timer->cancelTimeout();
  if (IOWorkLoop* loop = getWorkLoop()) loop->removeEventSource(m_timer);
  OSSafeReleaseNULL(m_timer);
}

void VelmorUSBAudioDevice2::timerFiredAction(OSObject* owner, IOTimerEventSource* sender) {
  auto* device = OSDynamicCast(VelmorUSBAudioDevice2, owner);
  if (!device) return;
  sender->setTimeoutMS(device->timerFiredFunction() ? kTimerPeriodMs : kTimerRetryPeriodMs);
}

bool VelmorUSBAudioDevice2::timerFiredFunction() {
  const bool sampled = m_frameClock.sample(m_usbDevice);
  errorCheckTimerFired();
  deviceStatusChecckTimerFired();
  return sampled;
}

UInt64 VelmorUSBAudioDevice2::calcTimeStamp(UInt64 frame, UInt32 position, UInt32 units) {
  return m_frameClock.calcTimeStamp(frame, position, units);
}

IOReturn VelmorUSBAudioDevice2::performPowerStateChange(IOAudioDevicePowerState oldPowerState,
                                                        IOAudioDevicePowerState newPowerState,
                                                        UInt32* microsecondsUntilComplete) {
  IOReturn result = IOAudioDevice::performPowerStateChange(oldPowerState, newPowerState,
                                                           microsecondsUntilComplete);
  VelmorUSBAudioEngine2* engine = getCurrentAudioEngine();
  if (newPowerState == kIOAudioDeviceSleep && m_timer) {
    if (engine) engine->beginConfigurationChange();
    m_timer->cancelTimeout();
    m_frameClock.clear();
    __atomic_store_n(&m_errorWord, 0, __ATOMIC_SEQ_CST);
  }
  if (oldPowerState == kIOAudioDeviceSleep && result == kIOReturnSuccess && m_timer) {
    timerFiredFunction();
    result = m_timer->setTimeoutMS(kTimerPeriodMs);
    if (engine) {
      engine->completeConfigurationChange();
      // Runs the engine even without clients, so the device is clocked again.
      if (m_recoveryFlags & kRecoveryOneShotAfterWake) {
        result = engine->startAudioEngineOneShot(kOneShotAfterWakeMs, kOneShotAfterWakeMs);
      }
      if (newPowerState == kIOAudioDeviceActive) engine->setMuteTimeoutMS(kMuteAfterChangeMs);
    }
  }
  return result;
}

// Error recovery.

IOReturn VelmorUSBAudioDevice2::errorCheckTimerFired() {
  if (++m_errorCheckTicks < kErrorCheckTicks) return kIOReturnSuccess;
  m_errorCheckTicks = 0;
  const bool wasSet = __atomic_fetch_and(&m_errorWord, ~UInt64{1}, __ATOMIC_SEQ_CST) & 1;
  VelmorUSBAudioEngine2* engine = getCurrentAudioEngine();
  if (!wasSet || !engine) return kIOReturnSuccess;
  engine->pauseAudioEngine();
  engine->beginConfigurationChange();
  engine->completeConfigurationChange();
  engine->setMuteTimeoutMS(kMuteAfterChangeMs);
  return engine->resumeAudioEngine();
}
