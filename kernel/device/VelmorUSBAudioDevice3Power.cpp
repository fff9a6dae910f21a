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

constexpr UInt32 kOneShotMs = 800;

// The plug-in reads the type at offset 24 and the value at offset 28.
struct K2UNotificationMessage {
  mach_msg_header_t header;
  UInt32 type;
  UInt32 value;
};

}  // namespace

IOReturn VelmorUSBAudioDevice3::setPowerState(unsigned long powerStateOrdinal, IOService*) {
  if (m_startingUp) {
    m_startingUp = false;
    return kIOPMAckImplied;
  }
  if (powerStateOrdinal <= 1 && m_commandGate) {
    m_commandGate->runAction(setPowerStateAction,
                             reinterpret_cast<void*>(static_cast<uintptr_t>(powerStateOrdinal)));
  }
  return kIOPMAckImplied;
}

IOReturn VelmorUSBAudioDevice3::setPowerStateAction(OSObject* owner, void* state, void*, void*,
                                                    void*) {
  return static_cast<VelmorUSBAudioDevice3*>(owner)->protectedSetPowerState(
      static_cast<UInt32>(reinterpret_cast<uintptr_t>(state)));
}

IOReturn VelmorUSBAudioDevice3::protectedSetPowerState(UInt32 state) {
  if (state == 1 && m_currentPowerState == kVelmorAudioPowerSleep) {
    m_pendingPowerState = isHardwareRunning() ? kVelmorAudioPowerActive : kVelmorAudioPowerIdle;
  } else if (state == 0 && m_currentPowerState != kVelmorAudioPowerSleep) {
    m_pendingPowerState = kVelmorAudioPowerSleep;
  }
  if (m_currentPowerState == m_pendingPowerState) return kIOReturnSuccess;
  return initiatePowerStateChange();
}

IOReturn VelmorUSBAudioDevice3::initiatePowerStateChange() {
  const IOReturn result = performPowerStateChange(m_currentPowerState, m_pendingPowerState);
  if (result != kIOReturnSuccess) return result;
  return protectedCompletePowerStateChange();
}

IOReturn VelmorUSBAudioDevice3::protectedCompletePowerStateChange() {
  m_currentPowerState = m_pendingPowerState;
  if (m_commandGate) m_commandGate->commandWakeup(&m_currentPowerState);
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioDevice3::performPowerStateChange(UInt32 oldState, UInt32 newState) {
  if (!m_timer) return kIOReturnSuccess;
  if (newState == kVelmorAudioPowerSleep) {
    if (oldState == kVelmorAudioPowerActive) {
      sendNotificationK2U(kK2UNotificationPowerState, 0);
      m_streamingStoppedSent = true;
      if (m_engine) m_engine->performAudioEngineStop();
      m_currentPowerState = kVelmorAudioPowerIdle;
    }
    m_timer->cancelTimeout();
    m_frameClock.clear();
    __atomic_store_n(&m_errorWord, 0, __ATOMIC_SEQ_CST);
    return kIOReturnSuccess;
  }
  if (oldState != kVelmorAudioPowerSleep) return kIOReturnSuccess;
  timerFiredFunction();
  IOReturn result = m_timer->setTimeoutMS(kTimerPeriodMs);
  if ((m_recoveryFlags & kRecoveryOneShotAfterWake) && m_engine) {
    result = m_engine->startAudioEngineOneShot(kOneShotMs, kOneShotMs);
  }
  if (newState == kVelmorAudioPowerActive && m_engine) {
    startEngineWithClearedStatus();
    sendStreamingRunning();
  }
  return result;
}

void VelmorUSBAudioDevice3::sendStreamingRunning() {
  sendNotificationK2U(kK2UNotificationPowerState, 1);
  m_streamingStoppedSent = false;
}

bool VelmorUSBAudioDevice3::isHardwareRunning() const {
  return __atomic_load_n(&m_hardwareStartCount, __ATOMIC_SEQ_CST) > 0 && m_hardwareRunning;
}

IOReturn VelmorUSBAudioDevice3::startEngineWithClearedStatus() {
  USDStatusBlock* block = getStatusBlock();
  if (block && !VelmorUSBAudioStatusBlockWriter::clearForStart(block)) return kIOReturnBusy;
  return m_engine->performAudioEngineStart();
}

IOReturn VelmorUSBAudioDevice3::startHardware() {
  return m_commandGate ? m_commandGate->runAction(startHardwareAction) : kIOReturnNoResources;
}

void VelmorUSBAudioDevice3::stopHardware() {
  if (m_commandGate) m_commandGate->runAction(stopHardwareAction);
}

// The count changes with the start it counts, on the gate: a failed start
// does not count, so the next one tries again.
IOReturn VelmorUSBAudioDevice3::startHardwareAction(OSObject* owner, void*, void*, void*, void*) {
  auto* device = static_cast<VelmorUSBAudioDevice3*>(owner);
  if (device->m_hardwareStartCount > 0) {
    OSIncrementAtomic(&device->m_hardwareStartCount);
    return kIOReturnSuccess;
  }
  if (!device->m_inputRing || !device->m_outputRing || !device->m_statusBlock) {
    return kIOReturnNoResources;
  }
  if (!device->m_engine) return kIOReturnNotReady;
  // Asleep, the start is only remembered: the wake starts the engine and
  // goes active, and the power state must still read asleep until then.
  if (device->m_currentPowerState != kVelmorAudioPowerSleep) {
    const IOReturn result = device->startEngineWithClearedStatus();
    if (result != kIOReturnSuccess) return result;
    device->m_currentPowerState = kVelmorAudioPowerActive;
    // Stopped while asleep, the wake came up idle and said nothing: this
    // start is the one that ends the plug-in's mute.
    if (device->m_streamingStoppedSent) device->sendStreamingRunning();
  } else {
    // What the ring still holds from before the sleep is no input of this
    // start: the plug-in reads silence until the wake starts the engine.
    device->eraseInputSampleBuffer();
  }
  device->m_hardwareRunning = true;
  OSIncrementAtomic(&device->m_hardwareStartCount);
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioDevice3::stopHardwareAction(OSObject* owner, void*, void*, void*, void*) {
  auto* device = static_cast<VelmorUSBAudioDevice3*>(owner);
  if (device->m_hardwareStartCount == 0) return kIOReturnSuccess;
  if (OSDecrementAtomic(&device->m_hardwareStartCount) > 1) return kIOReturnSuccess;
  if (!device->m_hardwareRunning) return kIOReturnSuccess;
  device->m_hardwareRunning = false;
  // Asleep, the engine was stopped when the device went to sleep; the wake
  // then comes up idle.
  if (device->m_currentPowerState == kVelmorAudioPowerSleep) return kIOReturnSuccess;
  if (device->m_engine) device->m_engine->performAudioEngineStop();
  device->m_currentPowerState = kVelmorAudioPowerIdle;
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioDevice3::getBufferAction(OSObject* owner, void* type, void* buffer, void*,
                                                void*) {
  auto* device = static_cast<VelmorUSBAudioDevice3*>(owner);
  IOBufferMemoryDescriptor* found = nullptr;
  switch (static_cast<UInt32>(reinterpret_cast<uintptr_t>(type))) {
    case kUSDBufferStatus:
      found = device->m_statusBlock;
      break;
    case kUSDBufferInput:
      found = device->m_inputRing;
      break;
    case kUSDBufferOutput:
      found = device->m_outputRing;
      break;
    default:
      break;
  }
  // Retained on the gate, where the streams register and clear their rings.
  if (found) found->retain();
  *static_cast<IOBufferMemoryDescriptor**>(buffer) = found;
  return kIOReturnSuccess;
}

IOBufferMemoryDescriptor* VelmorUSBAudioDevice3::getBuffer(UInt32 type) {
  if (!m_commandGate) return nullptr;
  IOBufferMemoryDescriptor* buffer = nullptr;
  m_commandGate->runAction(getBufferAction, reinterpret_cast<void*>(static_cast<uintptr_t>(type)),
                           &buffer);
  return buffer;
}

// The streams own their rings; they register them while they have them and
// clear them before they let them go.
void VelmorUSBAudioDevice3::setSampleBufferUSD(IOBufferMemoryDescriptor* buffer, UInt32 direction) {
  (direction == kIODirectionIn ? m_inputRing : m_outputRing) = buffer;
}

IOReturn VelmorUSBAudioDevice3::registerNotificationPort(mach_port_t port, OSObject* owner) {
  IOReturn result = kIOReturnBadArgument;
  IOLockLock(m_portLock);
  for (NotificationSlot& slot : m_notificationPorts) {
    if (slot.port != MACH_PORT_NULL && (!owner || slot.owner != owner)) continue;
    slot = {port, owner};
    result = kIOReturnSuccess;
    break;
  }
  IOLockUnlock(m_portLock);
  return result;
}

void VelmorUSBAudioDevice3::releaseNotificationPorts(OSObject* owner) {
  if (!owner) return;
  IOLockLock(m_portLock);
  UInt32 kept = 0;
  for (const NotificationSlot& slot : m_notificationPorts) {
    if (slot.port != MACH_PORT_NULL && slot.owner != owner) m_notificationPorts[kept++] = slot;
  }
  while (kept < kUSDNotificationPortSlots) m_notificationPorts[kept++] = {MACH_PORT_NULL, nullptr};
  IOLockUnlock(m_portLock);
}

IOReturn VelmorUSBAudioDevice3::sendNotificationK2U(UInt32 type, UInt32 value) {
  IOLockLock(m_portLock);
  NotificationSlot slots[kUSDNotificationPortSlots];
  for (UInt32 i = 0; i < kUSDNotificationPortSlots; ++i) slots[i] = m_notificationPorts[i];
  IOLockUnlock(m_portLock);
  bool sent = false;
  IOReturn result = kIOReturnSuccess;
  for (const NotificationSlot& slot : slots) {
    if (slot.port == MACH_PORT_NULL) continue;
    K2UNotificationMessage message{};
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
  return sent ? result : kIOReturnError;
}

IOReturn VelmorUSBAudioDevice3::setControlValueAction(OSObject* owner, void* control, void* value,
                                                      void*, void*) {
  auto* device = static_cast<VelmorUSBAudioDevice3*>(owner);
  if (device->isHardwareRunning() && !(device->m_recoveryFlags & kRecoveryControlWhileRunning)) {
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
  if (!m_commandGate) return kIOReturnNoResources;
  return m_commandGate->runAction(setControlValueAction,
                                  reinterpret_cast<void*>(static_cast<uintptr_t>(control)),
                                  reinterpret_cast<void*>(static_cast<uintptr_t>(value)));
}
