#pragma once
// Allocation faults for tests: the next allocation (or call) of one kind
// fails as the platform would fail it, so every failure path of a driver's
// start can be walked. Faults are consumed by the first calls of their kind.

namespace platform::kernel::faults {

enum class Kind {
  ThreadCall,     // thread_call_allocate answers null
  CommandGate,    // IOCommandGate::commandGate answers null
  TimerSource,    // IOTimerEventSource::timerEventSource answers null
  Buffer,         // IOBufferMemoryDescriptor allocations answer null
  InterfaceOpen,  // IOUSBHostInterface::open answers false
  CopyPipe,       // IOUSBHostInterface::copyPipe answers null
  PipeIO,         // IOUSBHostPipe::io answers kIOReturnNoResources
};

// The call of that kind after `skip` further successful ones fails.
void failNext(Kind kind, int skip = 0);
// Forgets every armed fault.
void clear();
// For the platform: true when this call is to fail (consumes the fault).
bool shouldFail(Kind kind);

}  // namespace platform::kernel::faults
