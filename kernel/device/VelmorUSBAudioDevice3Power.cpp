// Power states, the hardware start count, the shared status block and the
// notifications to the audio server plug-in.
#include <IOKit/IOLib.h>
#include <kern/ipc_mig.h>
#include <libkern/OSAtomic.h>

#include <cstring>

#include "VelmorUSBAudioDevice3.h"
#include "VelmorUSBAudioEngine3.h"
#include "VelmorUSBAudioStatusBlockWriter.h"

namespace {

// Used for both arguments of the one-shot engine start that a wake makes when
// kRecoveryOneShotAfterWake is set.
constexpr UInt32 kOneShotMs = 800;

// The plug-in reads the type at offset 24 and the value at offset 28.
struct K2UNotificationMessage {
  mach_msg_header_t header;
  UInt32 type;
  UInt32 value;
};

}  // namespace

// The first call after startingUp_ was set is swallowed: it clears the flag and changes no state.
// Later calls take ordinals 0 and 1 to the command gate. The answer is kIOPMAckImplied on every
// path, so a failed change is not reported to power management.
IOReturn VelmorUSBAudioDevice3::setPowerState(unsigned long powerStateOrdinal, IOService*) {
  if (startingUp_) {
    startingUp_ = false;
    return kIOPMAckImplied;
  }
  if (powerStateOrdinal <= 1 && commandGate_) {
    // runAction returns only after the action has run, so the change is over by the time it is
    // acknowledged. The ordinal travels inside the pointer argument and is unpacked in
    // setPowerStateAction.
    commandGate_->runAction(setPowerStateAction,
                            reinterpret_cast<void*>(static_cast<uintptr_t>(powerStateOrdinal)));
  }
  return kIOPMAckImplied;
}

IOReturn VelmorUSBAudioDevice3::setPowerStateAction(OSObject* owner, void* state, void*, void*,
                                                    void*) {
  return static_cast<VelmorUSBAudioDevice3*>(owner)->protectedSetPowerState(
      static_cast<UInt32>(reinterpret_cast<uintptr_t>(state)));
}

// Turns the two ordinals into the three audio states. Ordinal 1 while asleep picks active or idle
// by whether a hardware start is still counted: with a count of 1 and hardwareRunning_ set, the
// pending state becomes 2, otherwise 1. Ordinal 0 makes sleep pending from either waking state.
// Runs on the command gate, because startHardwareAction and stopHardwareAction change
// currentPowerState_ there too.
IOReturn VelmorUSBAudioDevice3::protectedSetPowerState(UInt32 state) {
  if (state == 1 && currentPowerState_ == kVelmorAudioPowerSleep) {
    pendingPowerState_ = isHardwareRunning() ? kVelmorAudioPowerActive : kVelmorAudioPowerIdle;
  } else if (state == 0 && currentPowerState_ != kVelmorAudioPowerSleep) {
    pendingPowerState_ = kVelmorAudioPowerSleep;
  }
  if (currentPowerState_ == pendingPowerState_) return kIOReturnSuccess;
  return initiatePowerStateChange();
}

// The pending state becomes the current one only after the work has succeeded; on failure the
// error goes back and protectedCompletePowerStateChange is not reached.
IOReturn VelmorUSBAudioDevice3::initiatePowerStateChange() {
  const IOReturn result = performPowerStateChange(currentPowerState_, pendingPowerState_);
  if (result != kIOReturnSuccess) return result;
  return protectedCompletePowerStateChange();
}

IOReturn VelmorUSBAudioDevice3::protectedCompletePowerStateChange() {
  currentPowerState_ = pendingPowerState_;
  // The address of currentPowerState_ is the event that sleepers on the gate wait for. The wakeup
  // has to follow the assignment, so that a woken thread reads the new state.
  if (commandGate_) commandGate_->commandWakeup(&currentPowerState_);
  return kIOReturnSuccess;
}

// Does the work for going to sleep and for waking. Without a timer there is nothing to do, and the
// success returned still lets the caller record the new state.
IOReturn VelmorUSBAudioDevice3::performPowerStateChange(UInt32 oldState, UInt32 newState) {
  if (!timer_) return kIOReturnSuccess;
  if (newState == kVelmorAudioPowerSleep) {
    if (oldState == kVelmorAudioPowerActive) {
      // The plug-in is told before the engine stops. The flag set next makes a later start send
      // the message that ends the mute, in case the wake comes up idle and sends none.
      sendNotificationK2U(kK2UNotificationPowerState, 0);
      streamingStoppedSent_ = true;
      if (engine_) engine_->performAudioEngineStop();
      // Only an intermediate value: with the engine stopped the device counts as idle, and
      // protectedCompletePowerStateChange then writes sleep over it.
      currentPowerState_ = kVelmorAudioPowerIdle;
    }
    // Frame clock samples and stream errors from before the sleep must not be carried into the
    // next wake. The error word is stored atomically because the streams set its bit 0 atomically,
    // outside this function.
    timer_->cancelTimeout();
    frameClock_.clear();
    __atomic_store_n(&errorWord_, 0, __ATOMIC_SEQ_CST);
    return kIOReturnSuccess;
  }
  // From here on only a wake is handled; a change between idle and active needs no timer or engine
  // work here.
  if (oldState != kVelmorAudioPowerSleep) return kIOReturnSuccess;
  // Called directly once, so the first pass does not have to wait for the 128 ms timer armed on
  // the next line.
  timerFiredFunction();
  IOReturn result = timer_->setTimeoutMS(kTimerPeriodMs);
  // When this branch runs, the one-shot start's result replaces that of arming the timer and is
  // what the caller sees.
  if ((recoveryFlags_ & kRecoveryOneShotAfterWake) && engine_) {
    result = engine_->startAudioEngineOneShot(kOneShotMs, kOneShotMs);
  }
  if (newState == kVelmorAudioPowerActive && engine_) {
    startEngineWithClearedStatus();
    sendStreamingRunning();
  }
  return result;
}

// Value 1 is the counterpart of the 0 sent on the way to sleep. Clearing the flag keeps the next
// startHardwareAction from sending the message again.
void VelmorUSBAudioDevice3::sendStreamingRunning() {
  sendNotificationK2U(kK2UNotificationPowerState, 1);
  streamingStoppedSent_ = false;
}

// True also for a start made while asleep, which sets both the count and hardwareRunning_ without
// starting the engine. That is how protectedSetPowerState knows that the wake has to go active.
bool VelmorUSBAudioDevice3::isHardwareRunning() const {
  return __atomic_load_n(&hardwareStartCount_, __ATOMIC_SEQ_CST) > 0 && hardwareRunning_;
}

// The status fields must be cleared before the engine starts. Without a status block the engine
// starts with nothing cleared. engine_ is not checked here, so a caller must have done that first.
IOReturn VelmorUSBAudioDevice3::startEngineWithClearedStatus() {
  USDStatusBlock* block = getStatusBlock();
  if (block && !VelmorUSBAudioStatusBlockWriter::clearForStart(block)) return kIOReturnBusy;
  return engine_->performAudioEngineStart();
}

IOReturn VelmorUSBAudioDevice3::startHardware() {
  return commandGate_ ? commandGate_->runAction(startHardwareAction) : kIOReturnNoResources;
}

void VelmorUSBAudioDevice3::stopHardware() {
  if (commandGate_) commandGate_->runAction(stopHardwareAction);
}

// The count changes with the start it counts, on the gate: a failed start
// does not count, so the next one tries again.
IOReturn VelmorUSBAudioDevice3::startHardwareAction(OSObject* owner, void*, void*, void*, void*) {
  auto* device = static_cast<VelmorUSBAudioDevice3*>(owner);
  // Only the step from 0 to 1 touches the engine; a second start takes the count from 1 to 2 and
  // returns.
  if (device->hardwareStartCount_ > 0) {
    OSIncrementAtomic(&device->hardwareStartCount_);
    return kIOReturnSuccess;
  }
  // The first start needs both rings and the status block; if one is absent it fails here, before
  // any state has changed.
  if (!device->inputRing_ || !device->outputRing_ || !device->statusBlock_) {
    return kIOReturnNoResources;
  }
  if (!device->engine_) return kIOReturnNotReady;
  // Asleep, the start is only remembered: the wake starts the engine and
  // goes active, and the power state must still read asleep until then.
  if (device->currentPowerState_ != kVelmorAudioPowerSleep) {
    const IOReturn result = device->startEngineWithClearedStatus();
    if (result != kIOReturnSuccess) return result;
    device->currentPowerState_ = kVelmorAudioPowerActive;
    // Stopped while asleep, the wake came up idle and said nothing: this
    // start is the one that ends the plug-in's mute.
    if (device->streamingStoppedSent_) device->sendStreamingRunning();
  } else {
    // What the ring still holds from before the sleep is no input of this
    // start: the plug-in reads silence until the wake starts the engine.
    device->eraseInputSampleBuffer();
  }
  device->hardwareRunning_ = true;
  OSIncrementAtomic(&device->hardwareStartCount_);
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioDevice3::stopHardwareAction(OSObject* owner, void*, void*, void*, void*) {
  auto* device = static_cast<VelmorUSBAudioDevice3*>(owner);
  // A stop without a matching start is ignored, so the count cannot fall below zero.
  if (device->hardwareStartCount_ == 0) return kIOReturnSuccess;
  // OSDecrementAtomic returns the value from before the decrement. With two starts counted, the
  // first stop gets 2 and leaves the engine running; the second gets 1 and goes on to stop it.
  if (OSDecrementAtomic(&device->hardwareStartCount_) > 1) return kIOReturnSuccess;
  if (!device->hardwareRunning_) return kIOReturnSuccess;
  device->hardwareRunning_ = false;
  // Asleep, the engine was stopped when the device went to sleep; the wake
  // then comes up idle.
  if (device->currentPowerState_ == kVelmorAudioPowerSleep) return kIOReturnSuccess;
  if (device->engine_) device->engine_->performAudioEngineStop();
  device->currentPowerState_ = kVelmorAudioPowerIdle;
  return kIOReturnSuccess;
}

// An unknown type, or a ring no stream has registered, gives a null buffer through the out
// argument while the result is still success.
IOReturn VelmorUSBAudioDevice3::getBufferAction(OSObject* owner, void* type, void* buffer, void*,
                                                void*) {
  auto* device = static_cast<VelmorUSBAudioDevice3*>(owner);
  IOBufferMemoryDescriptor* found = nullptr;
  switch (static_cast<UInt32>(reinterpret_cast<uintptr_t>(type))) {
    case kUSDBufferStatus:
      found = device->statusBlock_;
      break;
    case kUSDBufferInput:
      found = device->inputRing_;
      break;
    case kUSDBufferOutput:
      found = device->outputRing_;
      break;
    default:
      break;
  }
  // Retained on the gate, where the streams register and clear their rings.
  if (found) found->retain();
  *static_cast<IOBufferMemoryDescriptor**>(buffer) = found;
  return kIOReturnSuccess;
}

// The caller tests the pointer, not a result code, and must release the buffer it gets.
IOBufferMemoryDescriptor* VelmorUSBAudioDevice3::getBuffer(UInt32 type) {
  if (!commandGate_) return nullptr;
  IOBufferMemoryDescriptor* buffer = nullptr;
  commandGate_->runAction(getBufferAction, reinterpret_cast<void*>(static_cast<uintptr_t>(type)),
                          &buffer);
  return buffer;
}

// The streams own their rings; they register them while they have them and
// clear them before they let them go.
void VelmorUSBAudioDevice3::setSampleBufferUSD(IOBufferMemoryDescriptor* buffer, UInt32 direction) {
  (direction == kIODirectionIn ? inputRing_ : outputRing_) = buffer;
}

IOReturn VelmorUSBAudioDevice3::registerNotificationPort(mach_port_t port, OSObject* owner) {
  IOReturn result = kIOReturnBadArgument;
  IOLockLock(portLock_);
  for (NotificationSlot& slot : notificationPorts_) {
    // Passes over a slot that is in use, unless it belongs to this same non-null owner. With
    // owners A and B in slots 0 and 1, A registering again lands in slot 0 and a new owner in slot
    // 2. When all slots are taken by others, the answer stays kIOReturnBadArgument.
    if (slot.port != MACH_PORT_NULL && (!owner || slot.owner != owner)) continue;
    slot = {port, owner};
    result = kIOReturnSuccess;
    break;
  }
  IOLockUnlock(portLock_);
  return result;
}

void VelmorUSBAudioDevice3::releaseNotificationPorts(OSObject* owner) {
  if (!owner) return;
  IOLockLock(portLock_);
  // Compacts in place: kept never runs ahead of the slot being read, so no unread slot is
  // overwritten. Releasing B from A, B, C leaves A, C and empty slots. Registration relies on
  // there being no gap, or an owner could take an earlier free slot and end up with two.
  UInt32 kept = 0;
  for (const NotificationSlot& slot : notificationPorts_) {
    if (slot.port != MACH_PORT_NULL && slot.owner != owner) notificationPorts_[kept++] = slot;
  }
  while (kept < kUSDNotificationPortSlots) notificationPorts_[kept++] = {MACH_PORT_NULL, nullptr};
  IOLockUnlock(portLock_);
}

IOReturn VelmorUSBAudioDevice3::sendNotificationK2U(UInt32 type, UInt32 value) {
  // The slots are copied under the lock and the messages sent after it is dropped, so threads that
  // register or release a port do not wait for a send.
  IOLockLock(portLock_);
  NotificationSlot slots[kUSDNotificationPortSlots];
  for (UInt32 i = 0; i < kUSDNotificationPortSlots; ++i) slots[i] = notificationPorts_[i];
  IOLockUnlock(portLock_);
  bool sent = false;
  IOReturn result = kIOReturnSuccess;
  for (const NotificationSlot& slot : slots) {
    if (slot.port == MACH_PORT_NULL) continue;
    K2UNotificationMessage message{};
    // COPY_SEND leaves the stored send right in place, so the same port can be used for the next
    // notification.
    message.header.msgh_bits = MACH_MSGH_BITS(MACH_MSG_TYPE_COPY_SEND, 0);
    message.header.msgh_size = sizeof(message);
    message.header.msgh_remote_port = slot.port;
    message.header.msgh_local_port = MACH_PORT_NULL;
    message.header.msgh_id = 0;
    message.type = type;
    message.value = value;
    const mach_msg_return_t sendResult =
        mach_msg_send_from_kernel_proper(&message.header, sizeof(message));
    sent = true;
    // A port whose task has gone must not silence the ports after it.
    if (sendResult != MACH_MSG_SUCCESS && result == kIOReturnSuccess) {
      result = static_cast<IOReturn>(sendResult);
    }
  }
  // With no port registered the answer is kIOReturnError, which callers can tell from a failed
  // send.
  return sent ? result : kIOReturnError;
}

IOReturn VelmorUSBAudioDevice3::setControlValueAction(OSObject* owner, void* control, void* value,
                                                      void*, void*) {
  auto* device = static_cast<VelmorUSBAudioDevice3*>(owner);
  // A start counted while asleep also blocks the change, since isHardwareRunning covers it.
  if (device->isHardwareRunning() && !(device->recoveryFlags_ & kRecoveryControlWhileRunning)) {
    return kIOReturnNotPermitted;
  }
  const auto number = static_cast<UInt32>(reinterpret_cast<uintptr_t>(value));
  switch (static_cast<UInt32>(reinterpret_cast<uintptr_t>(control))) {
    case kU2KControlSampleRate:
      return device->setSampleRateU2K(number);
    case kU2KControlClockSource:
      return device->setClockSourceU2K(number);
    default:
      return kIOReturnBadArgument;
  }
}

IOReturn VelmorUSBAudioDevice3::setControlValue(UInt32 control, UInt32 value) {
  if (!commandGate_) return kIOReturnNoResources;
  return commandGate_->runAction(setControlValueAction,
                                 reinterpret_cast<void*>(static_cast<uintptr_t>(control)),
                                 reinterpret_cast<void*>(static_cast<uintptr_t>(value)));
}
