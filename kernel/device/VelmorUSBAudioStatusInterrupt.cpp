/*
 * Keeps one interrupt read outstanding and turns each completion into a handler call under the
 * work loop's gate. start opens the interface and pipe and arms the first read; completion queues
 * the thread call, which enters the gate, runs task, and task arms the next read. The owner is
 * retained from queueing until the thread call ends. stop breaks the cycle by aborting the pipe,
 * and releaseBuffer is a separate step because stop leaves the buffer in place.
 */
#include "VelmorUSBAudioStatusInterrupt.h"

#include <cstring>

IOReturn VelmorUSBAudioStatusInterrupt::start(IOService* owner, IOUSBHostDevice* device,
                                              IOWorkLoop* workLoop, Handler handler) {
  owner_ = owner;
  workLoop_ = workLoop;
  handler_ = handler;
  threadCall_ = thread_call_allocate(threadCall, this);
  if (!threadCall_) return kIOReturnNoMemory;

  OSArray* children = device->copyChildEntries(gIOServicePlane);
  for (unsigned int i = 0; children && i < children->getCount() && !controlInterface_; ++i) {
    auto* interface = OSDynamicCast(IOUSBHostInterface, children->getObject(i));
    if (interface && interface->getInterfaceDescriptor()->bInterfaceSubClass == 1) {
      // The array's reference goes away with the array below, so the interface needs its own; stop
      // releases it.
      interface->retain();
      controlInterface_ = interface;
    }
  }
  OSSafeReleaseNULL(children);
  if (!controlInterface_) return kIOReturnSuccess;
  if (!controlInterface_->open(owner)) return kIOReturnExclusiveAccess;
  return openPipe();
}

IOReturn VelmorUSBAudioStatusInterrupt::openPipe() {
  const IOUSBConfigurationDescriptor* configuration =
      controlInterface_->getConfigurationDescriptor();
  const IOUSBInterfaceDescriptor* descriptor = controlInterface_->getInterfaceDescriptor();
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
  pipe_ = controlInterface_->copyPipe(StandardUSB::getEndpointAddress(endpoint));
  if (!pipe_) return kIOReturnNoResources;
  buffer_ = controlInterface_->createIOBuffer(kIODirectionIn, kBufferSize);
  if (!buffer_) return kIOReturnNoMemory;
  bytes_ = static_cast<UInt8*>(buffer_->getBytesNoCopy());
  std::memset(bytes_, 0, kBufferSize);
  completion_ = {this, completion, nullptr};
  return armRead();
}

IOReturn VelmorUSBAudioStatusInterrupt::armRead() {
  return pipe_->io(buffer_, kBufferSize, &completion_);
}

void VelmorUSBAudioStatusInterrupt::completion(void* owner, void*, IOReturn status, uint32_t) {
  auto* interrupt = static_cast<VelmorUSBAudioStatusInterrupt*>(owner);
  IOService* device = interrupt->owner_;
  // An aborted read or an inactive owner ends the cycle here, since only task arms another read.
  if (status == kIOReturnAborted || device->isInactive()) return;
  // Set before the call is queued, so the task that follows sees the stall and clears it before
  // reading again.
  if (status == kUSBHostReturnPipeStalled) interrupt->pipeStalled_ = true;
  // Retained before queueing, because the call may run and release the owner at once. If a call
  // was already pending, its earlier retain covers the single run to come and this one is dropped.
  device->retain();
  if (thread_call_enter(interrupt->threadCall_)) device->release();
}

void VelmorUSBAudioStatusInterrupt::threadCall(thread_call_param_t owner, thread_call_param_t) {
  auto* interrupt = static_cast<VelmorUSBAudioStatusInterrupt*>(owner);
  IOService* device = interrupt->owner_;
  // The work loop's gate serialises the task with the gated actions; the
  // loop exists before the command gate does.
  interrupt->workLoop_->runAction(taskAction, device, interrupt);
  device->release();
}

IOReturn VelmorUSBAudioStatusInterrupt::taskAction(OSObject*, void* interrupt, void*, void*,
                                                   void*) {
  static_cast<VelmorUSBAudioStatusInterrupt*>(interrupt)->task();
  return kIOReturnSuccess;
}

void VelmorUSBAudioStatusInterrupt::task() {
  // The pipe is null here when stop took the gate first.
  if (!pipe_ || owner_->isInactive()) return;
  if (pipeStalled_) {
    pipe_->clearStall(true);
    pipeStalled_ = false;
  }
  handler_(owner_, bytes_[0]);
  // Cleared after use, so a completion that brought no data reports code 0 and not the previous
  // message's code again.
  std::memset(bytes_, 0, kBufferSize);
  // One attempt: after unplug the read fails at once, and trying again
  // would never end.
  armRead();
}

void VelmorUSBAudioStatusInterrupt::stop() {
  if (workLoop_) {
    // Under the gate, so a status task does not re-arm a pipe going away.
    workLoop_->closeGate();
    if (pipe_) {
      // Outstanding reads finish with the status that completion checks for, so they queue no
      // further task.
      pipe_->abort(0, kIOReturnAborted);
      OSSafeReleaseNULL(pipe_);
    }
    workLoop_->openGate();
  }
  if (threadCall_) {
    // A pending call holds a retain of the owner.
    if (thread_call_cancel(threadCall_)) owner_->release();
    // Freed only after the cancel above, because a thread call that is still pending cannot be
    // freed.
    thread_call_free(threadCall_);
    threadCall_ = nullptr;
  }
  if (controlInterface_) {
    controlInterface_->close(owner_);
    OSSafeReleaseNULL(controlInterface_);
  }
}

// bytes_ points into the buffer, so both are dropped together.
void VelmorUSBAudioStatusInterrupt::releaseBuffer() {
  OSSafeReleaseNULL(buffer_);
  bytes_ = nullptr;
}
