#include <PlatformClock/PlatformClock.h>
#include <PlatformCoreAudio/SimulatedIOThread.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::coreaudio {

SimulatedIOThread::SimulatedIOThread() {
  setFormat(m_sampleRate, m_framesPerBuffer, m_inputChannels, m_outputChannels);
}

SimulatedIOThread::~SimulatedIOThread() {
  {
    std::lock_guard lock(m_lock);
    m_quit = true;
    changed();
  }
  if (m_thread.joinable()) m_thread.join();
}

bool SimulatedIOThread::setFormat(Float64 sampleRate, UInt32 framesPerBuffer, UInt32 inputChannels,
                                  UInt32 outputChannels) {
  if (!(sampleRate > 0) || framesPerBuffer == 0) return false;
  std::lock_guard lock(m_lock);
  if (running() || m_inCycle) return false;
  m_sampleRate = sampleRate;
  m_framesPerBuffer = framesPerBuffer;
  m_inputChannels = inputChannels;
  m_outputChannels = outputChannels;
  m_input.assign(size_t(framesPerBuffer) * inputChannels, 0.0f);
  m_output.assign(size_t(framesPerBuffer) * outputChannels, 0.0f);
  return true;
}

AudioDeviceIOProcID SimulatedIOThread::idOf(std::uint64_t serial) {
  // A token, never called: the serial dressed as the id type.
  return reinterpret_cast<AudioDeviceIOProcID>(static_cast<std::uintptr_t>(serial));
}

SimulatedIOThread::Proc* SimulatedIOThread::find(AudioDeviceIOProcID procId) {
  for (Proc& proc : m_procs) {
    if (idOf(proc.serial) == procId) return &proc;
  }
  return nullptr;
}

bool SimulatedIOThread::running() const {
  return m_deviceStarted ||
         std::any_of(m_procs.begin(), m_procs.end(), [](const Proc& p) { return p.started; });
}

bool SimulatedIOThread::isRunning() const {
  std::lock_guard lock(m_lock);
  return running();
}

std::thread::id SimulatedIOThread::threadId() const {
  std::lock_guard lock(m_lock);
  return m_thread.get_id();
}

void SimulatedIOThread::changed() {
  clock::notifyAll(m_wake);
}

OSStatus SimulatedIOThread::create(AudioObjectID device, AudioDeviceIOProc proc, void* clientData,
                                   AudioDeviceIOProcID& procId) {
  std::lock_guard lock(m_lock);
  const std::uint64_t serial = m_nextSerial++;
  m_procs.push_back({serial, device, proc, clientData, false});
  procId = idOf(serial);
  return kAudioHardwareNoError;
}

OSStatus SimulatedIOThread::destroy(AudioDeviceIOProcID procId) {
  std::unique_lock lock(m_lock);
  Proc* proc = find(procId);
  if (proc == nullptr) return kAudioHardwareIllegalOperationError;
  const std::uint64_t serial = proc->serial;
  std::erase_if(m_procs, [serial](const Proc& p) { return p.serial == serial; });
  changed();
  awaitCallOf(lock, serial);
  return kAudioHardwareNoError;
}

OSStatus SimulatedIOThread::start(AudioDeviceIOProcID procId) {
  std::lock_guard lock(m_lock);
  Proc* proc = nullptr;
  if (procId != nullptr && (proc = find(procId)) == nullptr) {
    return kAudioHardwareIllegalOperationError;
  }
  if (!running()) {
    m_anchor = clock::nowNanos();
    m_cycle = 0;
    ++m_generation;
  }
  if (proc != nullptr) {
    proc->started = true;
  } else {
    m_deviceStarted = true;
  }
  if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
  changed();
  return kAudioHardwareNoError;
}

OSStatus SimulatedIOThread::stop(AudioDeviceIOProcID procId) {
  std::unique_lock lock(m_lock);
  if (procId == nullptr) {
    m_deviceStarted = false;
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
  if (std::this_thread::get_id() == m_thread.get_id()) return;
  clock::wait(lock, m_calls, [&] { return m_calling != serial; });
}

std::uint64_t SimulatedIOThread::hostTimeAfter(std::uint64_t buffers) const {
  return m_anchor +
         std::uint64_t(std::llround(double(buffers) * m_framesPerBuffer * 1e9 / m_sampleRate));
}

void SimulatedIOThread::run() {
  std::unique_lock lock(m_lock);
  for (;;) {
    clock::wait(lock, m_wake, [&] { return m_quit || running(); });
    if (m_quit) return;
    const std::uint64_t generation = m_generation;
    const bool interrupted = clock::waitUntil(lock, m_wake, hostTimeAfter(m_cycle + 1), [&] {
      return m_quit || !running() || m_generation != generation;
    });
    if (interrupted) continue;
    cycle(lock);
    ++m_cycle;
  }
}

void SimulatedIOThread::cycle(std::unique_lock<std::mutex>& lock) {
  const auto stamp = [this](std::uint64_t buffers) {
    return AudioTimeStamp{double(buffers) * m_framesPerBuffer, hostTimeAfter(buffers), 1.0,
                          kAudioTimeStampSampleTimeValid | kAudioTimeStampHostTimeValid |
                              kAudioTimeStampRateScalarValid};
  };
  const AudioTimeStamp inputTime = stamp(m_cycle);
  const AudioTimeStamp now = stamp(m_cycle + 1);
  const AudioTimeStamp outputTime = stamp(m_cycle + 2);
  const AudioBufferList input = {
      1, {{m_inputChannels, UInt32(m_input.size() * sizeof(Float32)), m_input.data()}}};
  AudioBufferList output = {
      1, {{m_outputChannels, UInt32(m_output.size() * sizeof(Float32)), m_output.data()}}};
  m_inCycle = true;
  std::uint64_t after = 0;
  for (;;) {
    // Procs may be started, stopped or destroyed during each call.
    const auto next = std::find_if(m_procs.begin(), m_procs.end(), [after](const Proc& p) {
      return p.serial > after && p.started;
    });
    if (next == m_procs.end()) break;
    const Proc proc = *next;
    after = proc.serial;
    m_calling = proc.serial;
    lock.unlock();
    std::memset(output.mBuffers[0].mData, 0, output.mBuffers[0].mDataByteSize);
    proc.proc(proc.device, &now, &input, &inputTime, &output, &outputTime, proc.clientData);
    lock.lock();
    m_calling = 0;
    // Plain: a stopper may hold a lock that the next proc takes.
    m_calls.notify_all();
  }
  m_inCycle = false;
}

}  // namespace platform::coreaudio
