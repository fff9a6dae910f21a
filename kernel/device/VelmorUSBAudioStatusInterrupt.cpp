#include "VelmorUSBAudioStatusInterrupt.h"

#include <cstring>

IOReturn VelmorUSBAudioStatusInterrupt::start(IOService* owner, IOUSBHostDevice* device,
                                              IOWorkLoop* workLoop, Handler handler) {
  m_owner = owner;
  m_workLoop = workLoop;
  m_handler = handler;
  m_threadCall = thread_call_allocate(threadCall, this);
  if (!m_threadCall) return kIOReturnNoMemory;

  OSArray* children = device->copyChildEntries(gIOServicePlane);
  for (unsigned int i = 0; children && i < children->getCount() && !m_controlInterface; ++i) {
    auto* interface = OSDynamicCast(IOUSBHostInterface, children->getObject(i));
    if (interface && interface->getInterfaceDescriptor()->bInterfaceSubClass == 1) {
      interface->retain();
      m_controlInterface = interface;
    }
  }
  OSSafeReleaseNULL(children);
  if (!m_controlInterface) return kIOReturnSuccess;
  if (!m_controlInterface->open(owner)) return kIOReturnExclusiveAccess;
  return openPipe();
}

IOReturn VelmorUSBAudioStatusInterrupt::openPipe() {
  const IOUSBConfigurationDescriptor* configuration =
      m_controlInterface->getConfigurationDescriptor();
  const IOUSBInterfaceDescriptor* descriptor = m_controlInterface->getInterfaceDescriptor();
  const IOUSBEndpointDescriptor* endpoint = nullptr;
  for (const IOUSBEndpointDescriptor* candidate =
           StandardUSB::getNextEndpointDescriptor(configuration, descriptor, nullptr);
       candidate && !endpoint;
       candidate = StandardUSB::getNextEndpointDescriptor(
           configuration, descriptor, reinterpret_cast<const IOUSBDescriptorHeader*>(candidate))) {
    if (StandardUSB::getEndpointDirection(candidate) == kIOUSBEndpointDirectionIn &&
        StandardUSB::getEndpointType(candidate) == kIOUSBEndpointTypeInterrupt) {
      endpoint = candidate;
    }
  }
  if (!endpoint) return kIOReturnSuccess;
  m_pipe = m_controlInterface->copyPipe(StandardUSB::getEndpointAddress(endpoint));
  if (!m_pipe) return kIOReturnNoResources;
  m_buffer = m_controlInterface->createIOBuffer(kIODirectionIn, kBufferSize);
  if (!m_buffer) return kIOReturnNoMemory;
  m_bytes = static_cast<UInt8*>(m_buffer->getBytesNoCopy());
  std::memset(m_bytes, 0, kBufferSize);
  m_completion = {this, completion, nullptr};
  return armRead();
}

IOReturn VelmorUSBAudioStatusInterrupt::armRead() {
  return m_pipe->io(m_buffer, kBufferSize, &m_completion);
}

void VelmorUSBAudioStatusInterrupt::completion(void* owner, void*, IOReturn status, uint32_t) {
  auto* interrupt = static_cast<VelmorUSBAudioStatusInterrupt*>(owner);
  IOService* device = interrupt->m_owner;
  if (status == kIOReturnAborted || device->isInactive()) return;
  if (status == kUSBHostReturnPipeStalled) interrupt->m_pipeStalled = true;
  device->retain();
  if (thread_call_enter(interrupt->m_threadCall)) device->release();
}

void VelmorUSBAudioStatusInterrupt::threadCall(thread_call_param_t owner, thread_call_param_t) {
  auto* interrupt = static_cast<VelmorUSBAudioStatusInterrupt*>(owner);
  IOService* device = interrupt->m_owner;
  // The work loop's gate serialises the task with the gated actions; the
  // loop exists before the command gate does.
  interrupt->m_workLoop->runAction(taskAction, device, interrupt);
  device->release();
}

IOReturn VelmorUSBAudioStatusInterrupt::taskAction(OSObject*, void* interrupt, void*, void*,
                                                   void*) {
  static_cast<VelmorUSBAudioStatusInterrupt*>(interrupt)->task();
  return kIOReturnSuccess;
}

void VelmorUSBAudioStatusInterrupt::task() {
  if (!m_pipe || m_owner->isInactive()) return;
  if (m_pipeStalled) {
    m_pipe->clearStall(true);
    m_pipeStalled = false;
  }
  m_handler(m_owner, m_bytes[0]);
  std::memset(m_bytes, 0, kBufferSize);
  // One attempt: after unplug the read fails at once, and trying again
  // would never end.
  armRead();
}

void VelmorUSBAudioStatusInterrupt::stop() {
  if (m_workLoop) {
    // Under the gate, so a status task does not re-arm a pipe going away.
    m_workLoop->closeGate();
    if (m_pipe) {
      m_pipe->abort(0, kIOReturnAborted);
      OSSafeReleaseNULL(m_pipe);
    }
    m_workLoop->openGate();
  }
  if (m_threadCall) {
    // A pending call holds a retain of the owner.
    if (thread_call_cancel(m_threadCall)) m_owner->release();
    thread_call_free(m_threadCall);
    m_threadCall = nullptr;
  }
  if (m_controlInterface) {
    m_controlInterface->close(m_owner);
    OSSafeReleaseNULL(m_controlInterface);
  }
}

void VelmorUSBAudioStatusInterrupt::releaseBuffer() {
  OSSafeReleaseNULL(m_buffer);
  m_bytes = nullptr;
}
