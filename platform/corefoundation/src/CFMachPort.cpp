/*
 * Wraps a Mach receive right in a CF object and delivers its messages through a run loop source.
 * CFMachPortCreate allocates the port; CFMachPortCreateRunLoopSource makes the source and installs
 * the arrival handler. An arriving message then signals the source from the sending thread, and
 * the run loop calls perform, which receives one message and passes it to the callout. The mutex
 * guards the valid flag and the source pointer, which invalidate clears before it tears down the
 * port.
 */
#include <CoreFoundation/CFMachPort.h>
#include <PlatformMach/PortReceiver.h>
#include <mach/mach_init.h>
#include <mach/mach_port.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "CFRuntime.h"

namespace mach = platform::mach;

namespace {

// Copies the caller's context and retains info through its own callback; retain may return a
// different pointer, so the result replaces info. A null context gives a zeroed one, whose null
// callbacks are then skipped.
CFMachPortContext retainedContext(const CFMachPortContext* context) {
  CFMachPortContext copy{};
  if (context == nullptr) return copy;
  copy = *context;
  if (copy.retain != nullptr && copy.info != nullptr)
    copy.info = const_cast<void*>(copy.retain(copy.info));
  return copy;
}

}  // namespace

struct __CFMachPort final : cf::Object {
  __CFMachPort(mach_port_t port, CFMachPortCallBack callout, const CFMachPortContext* context)
      : Object(cf::kTypeMachPort),
        port(port),
        callout(callout),
        context(retainedContext(context)) {}

  ~__CFMachPort() override {
    invalidate();
    if (context.release != nullptr && context.info != nullptr) context.release(context.info);
  }

  std::string describe() const override {
    char text[64];
    std::snprintf(text, sizeof text, "<CFMachPort %p port 0x%x>", static_cast<const void*>(this),
                  port);
    return text;
  }

  // The first call does the work and later ones return at the flag, so the destructor can call
  // this after CFMachPortInvalidate. The mutex is dropped before the handler is removed:
  // messageArrived takes it while the port layer's lock is held, and taking the two in the
  // opposite order could deadlock.
  void invalidate() {
    CFRunLoopSourceRef dropped = nullptr;
    {
      std::lock_guard guard(mutex);
      if (!valid) return;
      valid = false;
      dropped = source;
      source = nullptr;
    }
    // After this no arrival call is under way, so nothing signals the source.
    mach::setArrivalHandler(port, nullptr, nullptr);
    mach_port_destroy(mach_task_self(), port);
    if (dropped != nullptr) {
      CFRunLoopSourceInvalidate(dropped);
      CFRelease(dropped);
    }
  }

  // On the sending thread, under the port layer's lock.
  static void messageArrived(void* info) {
    auto* self = static_cast<__CFMachPort*>(info);
    std::lock_guard guard(self->mutex);
    if (self->source != nullptr) CFRunLoopSourceSignal(self->source);
  }

  // On the run loop's thread: one message per perform, so other sources get
  // their turn between messages; the source stays signalled while more wait.
  static void perform(void* info) {
    auto* self = static_cast<__CFMachPort*>(info);
    std::vector<std::uint8_t> message;
    size_t remaining = 0;
    if (mach::receiveMessage(self->port, message, remaining) != MACH_MSG_SUCCESS) return;
    if (remaining != 0) {
      std::lock_guard guard(self->mutex);
      if (self->source != nullptr) CFRunLoopSourceSignal(self->source);
    }
    // Without a callout the message is received and discarded. With one, the bytes live in a local
    // vector, so the callout must copy what it wants to keep.
    if (self->callout != nullptr) {
      self->callout(reinterpret_cast<CFMachPortRef>(self), message.data(), CFIndex(message.size()),
                    self->context.info);
    }
  }

  const mach_port_t port;
  const CFMachPortCallBack callout;
  const CFMachPortContext context;
  std::mutex mutex;
  bool valid = true;                    // under mutex
  // The port owns this reference while the source's context retains the port: a cycle that keeps
  // both alive until invalidate drops it.
  CFRunLoopSourceRef source = nullptr;  // under mutex; holds this port
};

namespace {

__CFMachPort* machPort(CFMachPortRef ref) {
  return cf::asMutable<__CFMachPort>(ref, cf::kTypeMachPort);
}

}  // namespace

CFTypeID CFMachPortGetTypeID(void) {
  return cf::kTypeMachPort;
}

CFMachPortRef CFMachPortCreate(CFAllocatorRef, CFMachPortCallBack callout,
                               CFMachPortContext* context, Boolean* shouldFreeInfo) {
  // True tells the caller that info was not taken over, so it stands for the failure returns below
  // and turns false just before the object is built.
  if (shouldFreeInfo != nullptr) *shouldFreeInfo = true;
  if (context != nullptr && context->version != 0) return nullptr;
  mach_port_t port = MACH_PORT_NULL;
  if (mach_port_allocate(mach_task_self(), MACH_PORT_RIGHT_RECEIVE, &port) != KERN_SUCCESS)
    return nullptr;
  if (mach_port_insert_right(mach_task_self(), port, port, MACH_MSG_TYPE_MAKE_SEND) !=
      KERN_SUCCESS) {
    mach_port_destroy(mach_task_self(), port);
    return nullptr;
  }
  if (shouldFreeInfo != nullptr) *shouldFreeInfo = false;
  return reinterpret_cast<CFMachPortRef>(new __CFMachPort(port, callout, context));
}

mach_port_t CFMachPortGetPort(CFMachPortRef ref) {
  const __CFMachPort* port = machPort(ref);
  return port != nullptr ? port->port : MACH_PORT_NULL;
}

void CFMachPortInvalidate(CFMachPortRef ref) {
  if (__CFMachPort* port = machPort(ref)) port->invalidate();
}

Boolean CFMachPortIsValid(CFMachPortRef ref) {
  __CFMachPort* port = machPort(ref);
  if (port == nullptr) return false;
  std::lock_guard guard(port->mutex);
  return port->valid;
}

CFRunLoopSourceRef CFMachPortCreateRunLoopSource(CFAllocatorRef, CFMachPortRef ref, CFIndex order) {
  __CFMachPort* port = machPort(ref);
  if (port == nullptr) return nullptr;
  CFRunLoopSourceRef source = nullptr;
  {
    std::lock_guard guard(port->mutex);
    if (!port->valid) return nullptr;
    // One source serves the port: a later call returns the same one with a further reference, and
    // its order argument is ignored.
    if (port->source == nullptr) {
      CFRunLoopSourceContext context{};
      context.info = port;
      context.retain = CFRetain;
      context.release = CFRelease;
      context.perform = __CFMachPort::perform;
      port->source = CFRunLoopSourceCreate(kCFAllocatorDefault, order, &context);
      if (port->source == nullptr) return nullptr;
    }
    source = static_cast<CFRunLoopSourceRef>(const_cast<void*>(CFRetain(port->source)));
  }
  // Outside the port's lock: the arrival call takes the port layer's lock first.
  mach::setArrivalHandler(port->port, __CFMachPort::messageArrived, port);
  return source;
}
