/*
 * Brings an audio device up and down and holds the list of its engines. start builds the work loop
 * and command gate, runs the driver's initHardware and then joins power management; engines enter
 * the list through activateAudioEngine and leave it on stop. Power changes go through the command
 * gate, which runs them one at a time with the other work on that loop.
 */
#include <IOKit/audio/IOAudioDevice.h>
#include <IOKit/audio/IOAudioEngine.h>

#include <iterator>

OSDefineMetaClassAndStructors(IOAudioDevice, IOService)

namespace {

// Sleep, idle and active: the ordinals are the family's power states.
IOPMPowerState gAudioDevicePowerStates[] = {
    {kIOPMPowerStateVersion1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {kIOPMPowerStateVersion1, 0, kIOPMPowerOn, kIOPMPowerOn, 0, 0, 0, 0, 0, 0, 0, 0},
    {kIOPMPowerStateVersion1, kIOPMDeviceUsable, kIOPMPowerOn, kIOPMPowerOn, 0, 0, 0, 0, 0, 0, 0,
     0},
};

}  // namespace

bool IOAudioDevice::init(OSDictionary* properties) {
  if (!IOService::init(properties)) return false;
  audioEngines = OSArray::withCapacity(2);
  return audioEngines != nullptr;
}

// Also serves a device whose start failed early or never ran, since the macro skips members that
// are null.
void IOAudioDevice::free() {
  OSSafeReleaseNULL(audioEngines);
  OSSafeReleaseNULL(commandGate);
  OSSafeReleaseNULL(workLoop);
  IOService::free();
}

bool IOAudioDevice::start(IOService* provider) {
  if (!IOService::start(provider)) return false;
  workLoop = IOWorkLoop::workLoop();
  commandGate = workLoop ? IOCommandGate::commandGate(this) : nullptr;
  // Without a work loop the gate is null too, so this test covers both before workLoop is used.
  if (!commandGate || workLoop->addEventSource(commandGate) != kIOReturnSuccess) return false;
  // The gate is in place before the driver's setup runs, and power management is joined only after
  // it, so no power call meets a device that is half set up.
  if (!initHardware(provider)) return false;
  // The system's sleep and wake reach a device below a provider.
  if (provider) {
    PMinit();
    provider->joinPMtree(this);
    registerPowerDriver(this, gAudioDevicePowerStates, std::size(gAudioDevicePowerStates));
  }
  return true;
}

void IOAudioDevice::stop(IOService* provider) {
  // Power management ends first, so that changes stop before the engines and the gate they rely on
  // are taken down.
  PMstop();
  deactivateAllAudioEngines();
  if (workLoop && commandGate) workLoop->removeEventSource(commandGate);
  IOService::stop(provider);
}

void IOAudioDevice::deactivateAllAudioEngines() {
  // Works from the end of the list. Removing an entry drops the list's reference, so the engine is
  // stopped and detached before that. An entry of another class is removed as well, which lets the
  // loop end.
  while (audioEngines && audioEngines->getCount() > 0) {
    auto* engine = OSDynamicCast(IOAudioEngine, audioEngines->getLastObject());
    if (engine) {
      engine->stop(this);
      engine->detach(this);
    }
    audioEngines->removeObject(audioEngines->getCount() - 1);
  }
}

bool IOAudioDevice::initHardware(IOService*) {
  return true;
}

IOReturn IOAudioDevice::activateAudioEngine(IOAudioEngine* engine) {
  if (!engine || !audioEngines) return kIOReturnBadArgument;
  if (!engine->attach(this)) return kIOReturnError;
  if (!engine->start(this)) {
    // Undoes the attach, so an engine that fails to start does not stay below the device.
    engine->detach(this);
    return kIOReturnError;
  }
  if (!audioEngines->setObject(engine)) return kIOReturnNoMemory;
  // Comes last, so whoever matches on the service finds an engine that is started and listed.
  engine->registerService();
  return kIOReturnSuccess;
}

// The default has no hardware to wait for, so it reports a delay of zero and succeeds.
IOReturn IOAudioDevice::performPowerStateChange(IOAudioDevicePowerState, IOAudioDevicePowerState,
                                                UInt32* microsecondsUntilComplete) {
  if (microsecondsUntilComplete) *microsecondsUntilComplete = 0;
  return kIOReturnSuccess;
}

IOReturn IOAudioDevice::setPowerState(unsigned long powerStateOrdinal, IOService*) {
  // The ordinal is checked before it is cast to the state type. A null gate means that start has
  // not come far enough to change power.
  if (powerStateOrdinal > kIOAudioDeviceActive || !commandGate) return kIOReturnBadArgument;
  // Captures nothing, so it converts to the plain function pointer that runAction takes. The
  // device arrives as the gate's owner, and the ordinal travels inside the first pointer argument.
  auto change = [](OSObject* owner, void* state, void*, void*, void*) -> IOReturn {
    auto* device = static_cast<IOAudioDevice*>(owner);
    const auto newState = static_cast<IOAudioDevicePowerState>(reinterpret_cast<uintptr_t>(state));
    // A request for the state the device is in changes nothing.
    if (newState == device->powerState_) return kIOReturnSuccess;
    UInt32 microseconds = 0;
    const IOReturn result =
        device->performPowerStateChange(device->powerState_, newState, &microseconds);
    device->powerState_ = newState;
    return result;
  };
  return commandGate->runAction(change, reinterpret_cast<void*>(powerStateOrdinal));
}

void IOAudioDevice::setDeviceName(const char* name) {
  // A null name leaves the property as it is, as in the other string setters below.
  if (name) setProperty("IOAudioDeviceName", name);
}

void IOAudioDevice::setDeviceShortName(const char* shortName) {
  if (shortName) setProperty("IOAudioDeviceShortName", shortName);
}

void IOAudioDevice::setManufacturerName(const char* manufacturerName) {
  if (manufacturerName) setProperty("IOAudioDeviceManufacturerName", manufacturerName);
}

void IOAudioDevice::setDeviceTransportType(UInt32 transportType) {
  setProperty("IOAudioDeviceTransportType", transportType, 32);
}

void IOAudioDevice::setConfigurationApplicationBundle(const char* bundleID) {
  if (bundleID) setProperty("IOAudioDeviceConfigurationApplication", bundleID);
}
