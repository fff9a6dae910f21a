/*
 * Implements thread calls as items posted to one shared KernelThread, started on first use. A call
 * is allocated with its function and first parameter, may be entered repeatedly, and is taken off
 * the thread before it is deleted.
 */
#include <PlatformKernel/FaultInjection.h>
#include <kern/thread_call.h>

#include <atomic>
#include <mutex>

#include "KernelThread.h"

using platform::kernel::KernelThread;

namespace {

KernelThread& threadCallThread() {
  static KernelThread thread;
  return thread;
}

}  // namespace

struct thread_call : KernelThread::Item {
  thread_call_func_t func = nullptr;
  thread_call_param_t param0 = nullptr;
  // Atomic because thread_call_enter1() may store a new value while the shared thread is reading
  // it in run().
  std::atomic<thread_call_param_t> param1{nullptr};

  void run() override { func(param0, param1.load()); }
};

thread_call_t thread_call_allocate(thread_call_func_t func, thread_call_param_t param0) {
  if (!func || platform::kernel::faults::shouldFail(platform::kernel::faults::Kind::ThreadCall)) {
    return nullptr;
  }
  thread_call_t call = new thread_call;
  call->func = func;
  call->param0 = param0;
  return call;
}

bool thread_call_enter(thread_call_t call) {
  return !threadCallThread().post(call);
}

bool thread_call_enter1(thread_call_t call, thread_call_param_t param1) {
  // Stored before posting, so the run that follows sees it. If the call is still queued, the new
  // value replaces the earlier one.
  call->param1.store(param1);
  return thread_call_enter(call);
}

bool thread_call_cancel(thread_call_t call) {
  return threadCallThread().remove(call);
}

bool thread_call_free(thread_call_t call) {
  if (!call) return false;
  KernelThread& thread = threadCallThread();
  // The order matters: take the call off the queue, wait for a run in progress, and only then
  // delete the item that run uses.
  thread.remove(call);
  thread.waitFor(call);
  delete call;
  return true;
}
