// Life cycle: start-up in its order, every step undone when a later one
// fails, and the tear-down of stop.
#include "VelmorUSBAudioDevice3.h"

#include <IOKit/IOLib.h>
#include <libkern/OSAtomic.h>
#include <libkern/c++/OSNumber.h>

#include <cstring>

#include "VelmorUSBAudioConfigurationSetUp.h"
#include "VelmorUSBAudioEngine3.h"
#include "VelmorUSBAudioSampleOffsets.h"
#include "VelmorUSBAudioVendorRequests.h"
#include "VelmorUSBStringName.h"

OSDefineMetaClassAndStructors(VelmorUSBAudioDevice3, IOService)

namespace {

constexpr UInt32 kStatusBlockSize = 32;
constexpr UInt32 kTransportTypeUSB = 0x75736220;  // 'usb '

UInt32 numberProperty(const IOService* service, const char* key) {
  OSNumber* number = OSDynamicCast(OSNumber, service->getProperty(key));
  return number ? number->unsigned32BitValue() : 0;
}

}  // namespace

bool VelmorUSBAudioDevice3::init(OSDictionary* dictionary) {
  m_portLock = IOLockAlloc();
  if (!m_frameClock.init() || !m_portLock) return false;
  return initCore(dictionary);
}

bool VelmorUSBAudioDevice3::initCore(OSDictionary* dictionary) {
  if (!IOService::init(dictionary)) return false;
  m_workLoop = IOWorkLoop::workLoop();
  if (!m_workLoop) return false;
  m_currentPowerState = kVelmorAudioPowerIdle;
  m_pendingPowerState = kVelmorAudioPowerIdle;
  m_startingUp = true;
  return true;
}

IOWorkLoop* VelmorUSBAudioDevice3::getWorkLoop() const {
  return m_workLoop;
}

bool VelmorUSBAudioDevice3::start(IOService* provider) {
  for (IOService* service = provider; service && !m_usbDevice; service = service->getProvider()) {
    m_usbDevice = OSDynamicCast(IOUSBHostDevice, service);
  }
  if (!m_usbDevice) return false;
  if (!startCore(provider)) {
    closeUSBDevice();
    m_usbDevice = nullptr;
    return false;
  }
  m_commandGate = IOCommandGate::commandGate(this);
  if (m_commandGate && m_workLoop->addEventSource(m_commandGate) == kIOReturnSuccess) {
    m_statusBlock = IOBufferMemoryDescriptor::withOptions(
        kIODirectionInOut | kIOMemoryKernelUserShared, kStatusBlockSize);
  }
  if (!m_statusBlock) {
    undoStart();
    return false;
  }
  std::memset(m_statusBlock->getBytesNoCopy(), 0, kStatusBlockSize);
  return true;
}

bool VelmorUSBAudioDevice3::startCore(IOService* provider) {
  static IOPMPowerState powerStates[2] = {
      {kIOPMPowerStateVersion1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {kIOPMPowerStateVersion1, kIOPMDeviceUsable, kIOPMPowerOn, kIOPMPowerOn, 0, 0, 0, 0, 0, 0, 0,
       0},
  };
  if (!IOService::start(provider) || !initHardware(provider)) return false;
  PMinit();
  provider->joinPMtree(this);
  registerPowerDriver(this, powerStates, 2);
  changePowerStateTo(1);
  registerService();
  return true;
}

bool VelmorUSBAudioDevice3::initHardware(IOService*) {
  if (!openUSBDevice()) return false;
  m_recoveryFlags = numberProperty(this, "RecoveryFlags");
  setProperty("IOAudioDeviceName",
              (m_recoveryFlags & kRecoveryShortNames) ? "Velmor USB" : "Velmor Quenhardt USB");
  if (!(m_recoveryFlags & kRecoveryNoTransportType))
    setProperty("IOAudioDeviceTransportType", kTransportTypeUSB, 32);

  IOReturn result = configureDevice();
  if (result == kIOReturnSuccess) {
    m_adjustStartSamples = VelmorUSBAudioConfigurationSetUp::adjustStartSamples(this);
    result = createAudioEngine();
  }
  if (result == kIOReturnSuccess) result = startTimer();
  if (result == kIOReturnSuccess) result = startStatusInterrupt();
  if (result != kIOReturnSuccess) {
    undoHardware();
    return false;
  }
  return true;
}

IOReturn VelmorUSBAudioDevice3::configureDevice() {
  return VelmorUSBAudioConfigurationSetUp::run(m_usbDevice,
                                               VelmorUSBAudioVendorRequests(m_usbDevice, this),
                                               &m_configuration, &m_fullSpeedBehindHighSpeedHub);
}

IOReturn VelmorUSBAudioDevice3::startTimer() {
  m_timer = IOTimerEventSource::timerEventSource(this, timerFiredAction);
  if (!m_timer) return kIOReturnNoMemory;
  IOReturn result = m_workLoop->addEventSource(m_timer);
  if (result != kIOReturnSuccess) return result;
  timerFiredFunction();
  return m_timer->setTimeoutMS(kTimerPeriodMs);
}

IOReturn VelmorUSBAudioDevice3::startStatusInterrupt() {
  if (!(m_recoveryFlags & kRecoveryStatusInterrupt)) return kIOReturnSuccess;
  return m_statusInterrupt.start(this, m_usbDevice, m_workLoop, statusChanged);
}

IOReturn VelmorUSBAudioDevice3::createAudioEngine() {
  VelmorUSBAudioEngine3* engine = new VelmorUSBAudioEngine3;
  if (!engine->init()) {
    engine->release();
    return kIOReturnNoMemory;
  }
  if (m_recoveryFlags & kRecoveryClockSources) {
    OSArray* names = readClockSourceNames();
    SInt32 current = -1;
    const bool answered = getDeviceClockSource(&current, false) == kIOReturnSuccess;
    if (names && names->getCount() > 0) {
      OSSafeReleaseNULL(m_clockSourceNames);
      m_clockSourceNames = names;
      names = nullptr;
      m_clockSourceIndex =
          answered && current >= 0 && static_cast<UInt32>(current) < m_clockSourceNames->getCount()
              ? static_cast<UInt32>(current)
              : 0;
      publishClockSource();
    }
    OSSafeReleaseNULL(names);
  }
  const IOReturn result = activateAudioEngine(engine);
  engine->release();  // the registry attachment holds an active engine
  return result;
}

IOReturn VelmorUSBAudioDevice3::activateAudioEngine(VelmorUSBAudioEngine3* engine) {
  if (!engine->attach(this)) return kIOReturnError;
  if (!engine->start(this)) {
    engine->detach(this);
    return kIOReturnError;
  }
  m_engine = engine;
  if (OSString* uid = engine->getGlobalUniqueID()) {
    setProperty("device UID", uid);
    uid->release();
  }
  engine->registerService();
  return kIOReturnSuccess;
}

void VelmorUSBAudioDevice3::publishClockSource() {
  setProperty("clock source", m_clockSourceIndex, 32);
  if (m_clockSourceNames) setProperty("clock source names", m_clockSourceNames);
}

void VelmorUSBAudioDevice3::cancelTimer() {
  if (!m_timer) return;
  m_timer->cancelTimeout();
  m_workLoop->removeEventSource(m_timer);  // waits for a tick that runs
  OSSafeReleaseNULL(m_timer);
}

void VelmorUSBAudioDevice3::releaseEngine() {
  if (!m_engine) return;
  VelmorUSBAudioEngine3* engine = m_engine;
  m_engine = nullptr;
  engine->terminate();
}

void VelmorUSBAudioDevice3::undoHardware() {
  m_statusInterrupt.stop();
  cancelTimer();
  releaseEngine();
  // Unconfigured, and one more call on the device: a bus reset, which does
  // not enumerate it again, so matching cannot start over.
  m_usbDevice->setConfiguration(0, true);
  m_usbDevice->reset();
  m_frameClock.clear();
}

void VelmorUSBAudioDevice3::undoStart() {
  OSSafeReleaseNULL(m_statusBlock);
  if (m_commandGate) {
    m_workLoop->removeEventSource(m_commandGate);
    OSSafeReleaseNULL(m_commandGate);
  }
  PMstop();
  undoHardware();
  closeUSBDevice();
  m_usbDevice = nullptr;
}

bool VelmorUSBAudioDevice3::willTerminate(IOService* provider, IOOptionBits options) {
  // The engine ends before this device's stop: no tick may reach it after.
  if (m_timer) {
    m_workLoop->closeGate();
    m_timer->cancelTimeout();
    m_workLoop->openGate();
  }
  closeUSBDevice();
  return IOService::willTerminate(provider, options);
}

void VelmorUSBAudioDevice3::stop(IOService* provider) {
  // The timer goes first, so no tick runs while the rest is torn down.
  cancelTimer();
  m_statusInterrupt.stop();
  stopCore(provider);
  OSSafeReleaseNULL(m_statusBlock);
  if (m_commandGate) {
    m_workLoop->removeEventSource(m_commandGate);
    OSSafeReleaseNULL(m_commandGate);
  }
  m_usbDevice = nullptr;
  m_engine = nullptr;
  m_frameClock.clear();
  __atomic_store_n(&m_errorWord, 0, __ATOMIC_SEQ_CST);
}

void VelmorUSBAudioDevice3::stopCore(IOService* provider) {
  PMstop();
  IOService::stop(provider);
}

void VelmorUSBAudioDevice3::free() {
  m_frameClock.free();
  if (m_portLock) IOLockFree(m_portLock);
  m_statusInterrupt.releaseBuffer();
  OSSafeReleaseNULL(m_clockSourceNames);
  OSSafeReleaseNULL(m_configuration);
  freeCore();
  IOService::free();
}

void VelmorUSBAudioDevice3::freeCore() {
  OSSafeReleaseNULL(m_workLoop);
}

bool VelmorUSBAudioDevice3::openUSBDevice() {
  return m_usbDevice && m_usbDevice->open(this);
}

void VelmorUSBAudioDevice3::closeUSBDevice() {
  if (m_usbDevice && m_usbDevice->isOpen(this)) m_usbDevice->close(this);
}

VelmorUSBAudioConfiguration3* VelmorUSBAudioDevice3::getConfiguration() {
  return m_configuration;
}

bool VelmorUSBAudioDevice3::isTargetUSBAudio0200() {
  return m_configuration && (m_configuration->getFlags() & kVelmorUSBAudioConfigurationAudioClass2);
}

OSArray* VelmorUSBAudioDevice3::getSampleRateArray() {
  return OSDynamicCast(OSArray, getProperty("SampleRates"));
}

OSArray* VelmorUSBAudioDevice3::getBitResolutionArray() {
  return OSDynamicCast(OSArray, getProperty("BitResolutions"));
}

UInt32 VelmorUSBAudioDevice3::getNumSpecifiedSamples(const char* key, UInt32 index) {
  return VelmorUSBAudioSampleOffsets::perRateNumber(this, key, index);
}

void VelmorUSBAudioDevice3::eraseInputSampleBuffer() {
  if (m_engine) m_engine->eraseInputSampleBuffer();
}

void VelmorUSBAudioDevice3::eraseOutputSampleBuffer() {
  if (m_engine) m_engine->eraseOutputSampleBuffer();
}

USDStatusBlock* VelmorUSBAudioDevice3::getStatusBlock() const {
  return m_statusBlock ? static_cast<USDStatusBlock*>(m_statusBlock->getBytesNoCopy()) : nullptr;
}

void VelmorUSBAudioDevice3::copyUSBString(UInt8 index, char* text, UInt32 capacity) {
  VelmorUSBStringName::copyDeviceString(m_usbDevice, index, text, capacity);
}

void VelmorUSBAudioDevice3::copyProductString(char* text, UInt32 capacity) {
  copyUSBString(m_usbDevice ? m_usbDevice->getDeviceDescriptor()->iProduct : 0, text, capacity);
}
