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

// A missing property, or one that is not a number, reads as 0, so without RecoveryFlags no flag is
// set.
UInt32 numberProperty(const IOService* service, const char* key) {
  OSNumber* number = OSDynamicCast(OSNumber, service->getProperty(key));
  return number ? number->unsigned32BitValue() : 0;
}

}  // namespace

bool VelmorUSBAudioDevice3::init(OSDictionary* dictionary) {
  // The lock is made before the superclass is initialised. When init fails, cleaning up is left to
  // free, which therefore has to cope with members that were never set.
  portLock_ = IOLockAlloc();
  if (!frameClock_.init() || !portLock_) return false;
  return initCore(dictionary);
}

bool VelmorUSBAudioDevice3::initCore(OSDictionary* dictionary) {
  if (!IOService::init(dictionary)) return false;
  workLoop_ = IOWorkLoop::workLoop();
  if (!workLoop_) return false;
  currentPowerState_ = kVelmorAudioPowerIdle;
  pendingPowerState_ = kVelmorAudioPowerIdle;
  startingUp_ = true;
  return true;
}

IOWorkLoop* VelmorUSBAudioDevice3::getWorkLoop() const {
  return workLoop_;
}

bool VelmorUSBAudioDevice3::start(IOService* provider) {
  // The provider may be something above the USB device, so the chain is climbed until a host
  // device turns up. The pointer is not retained here; it is cleared on a failed start and in
  // stop.
  for (IOService* service = provider; service && !usbDevice_; service = service->getProvider()) {
    usbDevice_ = OSDynamicCast(IOUSBHostDevice, service);
  }
  if (!usbDevice_) return false;
  // On failure initHardware has already undone its own steps, so only the open session and the
  // pointer are left to clear.
  if (!startCore(provider)) {
    closeUSBDevice();
    usbDevice_ = nullptr;
    return false;
  }
  commandGate_ = IOCommandGate::commandGate(this);
  // block stays null whether the gate, its registration or the allocation failed, so the single
  // test below covers all three.
  IOBufferMemoryDescriptor* block = nullptr;
  if (commandGate_ && workLoop_->addEventSource(commandGate_) == kIOReturnSuccess) {
    block = IOBufferMemoryDescriptor::withOptions(kIODirectionInOut | kIOMemoryKernelUserShared,
                                                  kStatusBlockSize);
  }
  if (!block) {
    undoStart();
    return false;
  }
  // Zeroing also puts spinLock at kUSDLockFree, so the first side to take the lock finds it free.
  std::memset(block->getBytesNoCopy(), 0, kStatusBlockSize);
  // The service timer already runs on the work loop's thread and reads the
  // block: it is published whole.
  __atomic_store_n(&statusBlock_, block, __ATOMIC_RELEASE);
  return true;
}

bool VelmorUSBAudioDevice3::startCore(IOService* provider) {
  static IOPMPowerState powerStates[2] = {
      {kIOPMPowerStateVersion1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {kIOPMPowerStateVersion1, kIOPMDeviceUsable, kIOPMPowerOn, kIOPMPowerOn, 0, 0, 0, 0, 0, 0, 0,
       0},
  };
  // The hardware is brought up before power management is joined, so a failure here has no power
  // state to undo. Once PMinit has run, a failed start has to go through undoStart, which calls
  // PMstop.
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
  // The flags are read before the other steps because they decide the published name, the clock
  // source list and whether the status interrupt runs.
  recoveryFlags_ = numberProperty(this, "RecoveryFlags");
  setProperty("IOAudioDeviceName",
              (recoveryFlags_ & kRecoveryShortNames) ? "Velmor USB" : "Velmor Quenhardt USB");
  if (!(recoveryFlags_ & kRecoveryNoTransportType))
    setProperty("IOAudioDeviceTransportType", kTransportTypeUSB, 32);

  IOReturn result = configureDevice();
  if (result == kIOReturnSuccess) {
    adjustStartSamples_ = VelmorUSBAudioConfigurationSetUp::adjustStartSamples(this);
    result = createAudioEngine();
  }
  if (result == kIOReturnSuccess) result = startTimer();
  if (result == kIOReturnSuccess) result = startStatusInterrupt();
  // Any failed step ends here, whatever was built before it. That works because cancelTimer and
  // releaseEngine return at once when their member is still null.
  if (result != kIOReturnSuccess) {
    undoHardware();
    return false;
  }
  return true;
}

// The model can be left in configuration_ even when run fails; undoHardware does not release it,
// free does.
IOReturn VelmorUSBAudioDevice3::configureDevice() {
  return VelmorUSBAudioConfigurationSetUp::run(usbDevice_,
                                               VelmorUSBAudioVendorRequests(usbDevice_, this),
                                               &configuration_, &fullSpeedBehindHighSpeedHub_);
}

IOReturn VelmorUSBAudioDevice3::startTimer() {
  timer_ = IOTimerEventSource::timerEventSource(this, timerFiredAction);
  if (!timer_) return kIOReturnNoMemory;
  IOReturn result = workLoop_->addEventSource(timer_);
  if (result != kIOReturnSuccess) return result;
  // The first tick is run directly, on the starting thread, so its work is done before the timer
  // is armed.
  timerFiredFunction();
  return timer_->setTimeoutMS(kTimerPeriodMs);
}

IOReturn VelmorUSBAudioDevice3::startStatusInterrupt() {
  // Without the flag this answers success, not an error, because the caller would otherwise undo
  // the whole start-up.
  if (!(recoveryFlags_ & kRecoveryStatusInterrupt)) return kIOReturnSuccess;
  return statusInterrupt_.start(this, usbDevice_, workLoop_, statusChanged);
}

IOReturn VelmorUSBAudioDevice3::createAudioEngine() {
  VelmorUSBAudioEngine3* engine = new VelmorUSBAudioEngine3;
  if (!engine->init()) {
    engine->release();
    return kIOReturnNoMemory;
  }
  if (recoveryFlags_ & kRecoveryClockSources) {
    OSArray* names = readClockSourceNames();
    SInt32 current = -1;
    // A clock source that cannot be read does not stop the engine from being made: current stays
    // -1 and index 0 is chosen below.
    const bool answered = getDeviceClockSource(&current, false) == kIOReturnSuccess;
    if (names && names->getCount() > 0) {
      OSSafeReleaseNULL(clockSourceNames_);
      clockSourceNames_ = names;
      // The array's reference has moved to the member; clearing the local keeps the release below
      // from dropping it.
      names = nullptr;
      // An index outside the list falls back to 0: with three names, an answer of 2 is kept and an
      // answer of 3 becomes 0.
      clockSourceIndex_ =
          answered && current >= 0 && static_cast<UInt32>(current) < clockSourceNames_->getCount()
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
  // engine_ is set only after start succeeded, so the buffer calls do nothing until then. It holds
  // no reference of its own, which is why releaseEngine terminates the engine without releasing
  // it.
  engine_ = engine;
  // The string comes with a reference for this caller, released once the property table holds its
  // own.
  if (OSString* uid = engine->getGlobalUniqueID()) {
    setProperty("device UID", uid);
    uid->release();
  }
  engine->registerService();
  return kIOReturnSuccess;
}

void VelmorUSBAudioDevice3::publishClockSource() {
  setProperty("clock source", clockSourceIndex_, 32);
  if (clockSourceNames_) setProperty("clock source names", clockSourceNames_);
}

void VelmorUSBAudioDevice3::cancelTimer() {
  if (!timer_) return;
  timer_->cancelTimeout();
  workLoop_->removeEventSource(timer_);  // waits for a tick that runs
  OSSafeReleaseNULL(timer_);
}

void VelmorUSBAudioDevice3::releaseEngine() {
  if (!engine_) return;
  VelmorUSBAudioEngine3* engine = engine_;
  // The member is cleared before terminate, so a call such as eraseInputSampleBuffer made
  // meanwhile finds no engine.
  engine_ = nullptr;
  engine->terminate();
}

// The interrupt and the timer stop first, so neither can call into an engine that is going away.
// usbDevice_ must still be set and open, as the last requests go to it.
void VelmorUSBAudioDevice3::undoHardware() {
  statusInterrupt_.stop();
  cancelTimer();
  releaseEngine();
  // Unconfigured, and one more call on the device: a bus reset, which does
  // not enumerate it again, so matching cannot start over.
  usbDevice_->setConfiguration(0, true);
  usbDevice_->reset();
  frameClock_.clear();
}

void VelmorUSBAudioDevice3::undoStart() {
  OSSafeReleaseNULL(statusBlock_);
  if (commandGate_) {
    workLoop_->removeEventSource(commandGate_);
    OSSafeReleaseNULL(commandGate_);
  }
  PMstop();
  undoHardware();
  // Closing comes after undoHardware, which still needs the open session to unconfigure and reset
  // the device.
  closeUSBDevice();
  usbDevice_ = nullptr;
}

bool VelmorUSBAudioDevice3::willTerminate(IOService* provider, IOOptionBits options) {
  // The engine ends before this device's stop: no tick may reach it after.
  if (timer_) {
    // The timer's action runs with the gate closed, so taking the gate waits out a running tick
    // before the timeout is cancelled. The event source itself stays in place until stop removes
    // it.
    workLoop_->closeGate();
    timer_->cancelTimeout();
    workLoop_->openGate();
  }
  // The session is given up here and not in stop, because a provider that is still held open
  // cannot finish terminating.
  closeUSBDevice();
  return IOService::willTerminate(provider, options);
}

void VelmorUSBAudioDevice3::stop(IOService* provider) {
  // The timer goes first, so no tick runs while the rest is torn down.
  cancelTimer();
  statusInterrupt_.stop();
  stopCore(provider);
  OSSafeReleaseNULL(statusBlock_);
  if (commandGate_) {
    workLoop_->removeEventSource(commandGate_);
    OSSafeReleaseNULL(commandGate_);
  }
  usbDevice_ = nullptr;
  // Only the pointer is dropped: the engine has ended before this point, so it is not terminated
  // again.
  engine_ = nullptr;
  frameClock_.clear();
  __atomic_store_n(&errorWord_, 0, __ATOMIC_SEQ_CST);
}

void VelmorUSBAudioDevice3::stopCore(IOService* provider) {
  PMstop();
  IOService::stop(provider);
}

void VelmorUSBAudioDevice3::free() {
  frameClock_.free();
  if (portLock_) IOLockFree(portLock_);
  statusInterrupt_.releaseBuffer();
  OSSafeReleaseNULL(clockSourceNames_);
  OSSafeReleaseNULL(configuration_);
  // The work loop is released after the members above, and IOService::free comes last because the
  // object's memory is gone after it.
  freeCore();
  IOService::free();
}

void VelmorUSBAudioDevice3::freeCore() {
  OSSafeReleaseNULL(workLoop_);
}

bool VelmorUSBAudioDevice3::openUSBDevice() {
  return usbDevice_ && usbDevice_->open(this);
}

void VelmorUSBAudioDevice3::closeUSBDevice() {
  // The isOpen test makes repeated calls harmless, which matters because a failed start and
  // willTerminate both come here.
  if (usbDevice_ && usbDevice_->isOpen(this)) usbDevice_->close(this);
}

VelmorUSBAudioConfiguration3* VelmorUSBAudioDevice3::getConfiguration() {
  return configuration_;
}

bool VelmorUSBAudioDevice3::isTargetUSBAudio0200() {
  return configuration_ && (configuration_->getFlags() & kVelmorUSBAudioConfigurationAudioClass2);
}

OSArray* VelmorUSBAudioDevice3::getSampleRateArray() {
  // The array belongs to the property table and is not retained for the caller. The result is null
  // when the property is missing or of another type.
  return OSDynamicCast(OSArray, getProperty("SampleRates"));
}

OSArray* VelmorUSBAudioDevice3::getBitResolutionArray() {
  return OSDynamicCast(OSArray, getProperty("BitResolutions"));
}

UInt32 VelmorUSBAudioDevice3::getNumSpecifiedSamples(const char* key, UInt32 index) {
  return VelmorUSBAudioSampleOffsets::perRateNumber(this, key, index);
}

void VelmorUSBAudioDevice3::eraseInputSampleBuffer() {
  if (engine_) engine_->eraseInputSampleBuffer();
}

void VelmorUSBAudioDevice3::eraseOutputSampleBuffer() {
  if (engine_) engine_->eraseOutputSampleBuffer();
}

USDStatusBlock* VelmorUSBAudioDevice3::getStatusBlock() const {
  // The acquire load pairs with the release store in start, so a reader that sees the pointer also
  // sees the zeroed block. Before that store, and after stop, the answer is null.
  IOBufferMemoryDescriptor* block = __atomic_load_n(&statusBlock_, __ATOMIC_ACQUIRE);
  return block ? static_cast<USDStatusBlock*>(block->getBytesNoCopy()) : nullptr;
}

void VelmorUSBAudioDevice3::copyUSBString(UInt8 index, char* text, UInt32 capacity) {
  VelmorUSBStringName::copyDeviceString(usbDevice_, index, text, capacity);
}

void VelmorUSBAudioDevice3::copyProductString(char* text, UInt32 capacity) {
  // String index 0 means no string in USB descriptors, so it stands in when there is no device to
  // ask.
  copyUSBString(usbDevice_ ? usbDevice_->getDeviceDescriptor()->iProduct : 0, text, capacity);
}
