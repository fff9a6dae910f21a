/*
 * Simulates a device's IO thread: once per buffer period it calls the started procs with
 * timestamps computed from an anchor time. The first start launches the thread, which waits on
 * wake_ for something to run and then for the next deadline. lock_ guards the state but is
 * released around each proc call, so a proc may start, stop or destroy procs itself. calling_
 * holds the serial of the proc being called, and stopping or destroying that proc from another
 * thread waits on calls_ until the call is over.
 */
#include <PlatformClock/PlatformClock.h>
#include <PlatformCoreAudio/SimulatedIOThread.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::coreaudio {

SimulatedIOThread::SimulatedIOThread() {
  setFormat(sampleRate_, framesPerBuffer_, inputChannels_, outputChannels_);
}

SimulatedIOThread::~SimulatedIOThread() {
  {
    std::lock_guard lock(lock_);
    quit_ = true;
    changed();
  }
  // Joined after lock_ is released, because run needs the lock to see quit_ and return.
  if (thread_.joinable()) thread_.join();
}

bool SimulatedIOThread::setFormat(Float64 sampleRate, UInt32 framesPerBuffer, UInt32 inputChannels,
                                  UInt32 outputChannels) {
  // The negated comparison refuses NaN as well as zero and negative rates; hostTimeAfter divides
  // by the rate.
  if (!(sampleRate > 0) || framesPerBuffer == 0) return false;
  std::lock_guard lock(lock_);
  // A proc can stop itself, leaving nothing running while cycle still points into the buffers;
  // inCycle_ keeps them from being reallocated then.
  if (running() || inCycle_) return false;
  sampleRate_ = sampleRate;
  framesPerBuffer_ = framesPerBuffer;
  inputChannels_ = inputChannels;
  outputChannels_ = outputChannels;
  input_.assign(size_t(framesPerBuffer) * inputChannels, 0.0f);
  output_.assign(size_t(framesPerBuffer) * outputChannels, 0.0f);
  return true;
}

AudioDeviceIOProcID SimulatedIOThread::idOf(std::uint64_t serial) {
  // A token, never called: the serial dressed as the id type.
  return reinterpret_cast<AudioDeviceIOProcID>(static_cast<std::uintptr_t>(serial));
}

SimulatedIOThread::Proc* SimulatedIOThread::find(AudioDeviceIOProcID procId) {
  for (Proc& proc : procs_) {
    if (idOf(proc.serial) == procId) return &proc;
  }
  return nullptr;
}

bool SimulatedIOThread::running() const {
  return deviceStarted_ ||
         std::any_of(procs_.begin(), procs_.end(), [](const Proc& p) { return p.started; });
}

bool SimulatedIOThread::isRunning() const {
  std::lock_guard lock(lock_);
  return running();
}

std::thread::id SimulatedIOThread::threadId() const {
  std::lock_guard lock(lock_);
  return thread_.get_id();
}

void SimulatedIOThread::changed() {
  clock::notifyAll(wake_);
}

OSStatus SimulatedIOThread::create(AudioObjectID device, AudioDeviceIOProc proc, void* clientData,
                                   AudioDeviceIOProcID& procId) {
  std::lock_guard lock(lock_);
  const std::uint64_t serial = nextSerial_++;
  procs_.push_back({serial, device, proc, clientData, false});
  procId = idOf(serial);
  return kAudioHardwareNoError;
}

OSStatus SimulatedIOThread::destroy(AudioDeviceIOProcID procId) {
  std::unique_lock lock(lock_);
  Proc* proc = find(procId);
  if (proc == nullptr) return kAudioHardwareIllegalOperationError;
  // proc points into procs_ and is not valid after the erase, so the serial is copied first.
  const std::uint64_t serial = proc->serial;
  std::erase_if(procs_, [serial](const Proc& p) { return p.serial == serial; });
  changed();
  awaitCallOf(lock, serial);
  return kAudioHardwareNoError;
}

OSStatus SimulatedIOThread::start(AudioDeviceIOProcID procId) {
  std::lock_guard lock(lock_);
  Proc* proc = nullptr;
  if (procId != nullptr && (proc = find(procId)) == nullptr) {
    return kAudioHardwareIllegalOperationError;
  }
  // Only a start from standstill sets a new anchor; a proc joining a running device falls in with
  // its cycles. The new generation makes run drop a deadline it may still be waiting for from the
  // earlier anchor.
  if (!running()) {
    anchor_ = clock::nowNanos();
    cycle_ = 0;
    ++generation_;
  }
  if (proc != nullptr) {
    proc->started = true;
  } else {
    deviceStarted_ = true;
  }
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  changed();
  return kAudioHardwareNoError;
}

OSStatus SimulatedIOThread::stop(AudioDeviceIOProcID procId) {
  std::unique_lock lock(lock_);
  // A null id undoes only the device's own start. Procs started by id keep the device running, and
  // there is no call to wait for.
  if (procId == nullptr) {
    deviceStarted_ = false;
    changed();
    return kAudioHardwareNoError;
  }
  Proc* proc = find(procId);
  if (proc == nullptr) return kAudioHardwareIllegalOperationError;
  proc->started = false;
  const std::uint64_t serial = proc->serial;
  changed();
  awaitCallOf(lock, serial);
  return kAudioHardwareNoError;
}

void SimulatedIOThread::awaitCallOf(std::unique_lock<std::mutex>& lock, std::uint64_t serial) {
  // On the IO thread the caller is inside a proc, so waiting for that call to end would never
  // finish.
  if (std::this_thread::get_id() == thread_.get_id()) return;
  clock::wait(lock, calls_, [&] { return calling_ != serial; });
}

std::uint64_t SimulatedIOThread::hostTimeAfter(std::uint64_t buffers) const {
  // Computed from the anchor each time so that rounding does not add up. With 512 frames at 48000
  // Hz, three buffers give 32000000 ns, where adding a rounded 10666667 three times would give
  // 32000001.
  return anchor_ +
         std::uint64_t(std::llround(double(buffers) * framesPerBuffer_ * 1e9 / sampleRate_));
}

void SimulatedIOThread::run() {
  std::unique_lock lock(lock_);
  for (;;) {
    clock::wait(lock, wake_, [&] { return quit_ || running(); });
    if (quit_) return;
    const std::uint64_t generation = generation_;
    // Cycle n is due n + 1 periods after the anchor, so the first comes one full buffer after the
    // start.
    const bool interrupted = clock::waitUntil(lock, wake_, hostTimeAfter(cycle_ + 1), [&] {
      return quit_ || !running() || generation_ != generation;
    });
    if (interrupted) continue;
    cycle(lock);
    ++cycle_;
  }
}

void SimulatedIOThread::cycle(std::unique_lock<std::mutex>& lock) {
  const auto stamp = [this](std::uint64_t buffers) {
    return AudioTimeStamp{double(buffers) * framesPerBuffer_, hostTimeAfter(buffers), 1.0,
                          kAudioTimeStampSampleTimeValid | kAudioTimeStampHostTimeValid |
                              kAudioTimeStampRateScalarValid};
  };
  // Input is stamped one buffer before now and output one buffer after. With 512 frames, the first
  // cycle has sample times 0, 512 and 1024.
  const AudioTimeStamp inputTime = stamp(cycle_);
  const AudioTimeStamp now = stamp(cycle_ + 1);
  const AudioTimeStamp outputTime = stamp(cycle_ + 2);
  const AudioBufferList input = {
      1, {{inputChannels_, UInt32(input_.size() * sizeof(Float32)), input_.data()}}};
  AudioBufferList output = {
      1, {{outputChannels_, UInt32(output_.size() * sizeof(Float32)), output_.data()}}};
  inCycle_ = true;
  // Serials grow in creation order, so searching afresh for the next higher one calls each proc at
  // most once per cycle, even if procs_ changed meanwhile.
  std::uint64_t after = 0;
  for (;;) {
    // Procs may be started, stopped or destroyed during each call.
    const auto next = std::find_if(procs_.begin(), procs_.end(), [after](const Proc& p) {
      return p.serial > after && p.started;
    });
    if (next == procs_.end()) break;
    // Copied because the entry may be moved or erased while lock_ is released.
    const Proc proc = *next;
    after = proc.serial;
    calling_ = proc.serial;
    lock.unlock();
    // The procs share one output buffer, so each starts from silence rather than from what the one
    // before it wrote.
    std::memset(output.mBuffers[0].mData, 0, output.mBuffers[0].mDataByteSize);
    proc.proc(proc.device, &now, &input, &inputTime, &output, &outputTime, proc.clientData);
    lock.lock();
    calling_ = 0;
    // Plain: a stopper may hold a lock that the next proc takes.
    calls_.notify_all();
  }
  inCycle_ = false;
}

}  // namespace platform::coreaudio
