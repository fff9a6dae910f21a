#pragma once
// The IO of a published test device: its registered IO procs and the thread
// that, while the device runs, calls each started proc once per buffer
// period on the platform clock, with silent input and zeroed output. Cycle
// k (from 0) runs when k + 1 buffers have passed since the device started.
// Not to be destroyed from one of its own procs.

#include <CoreAudio/AudioHardware.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::coreaudio {

class SimulatedIOThread {
 public:
  SimulatedIOThread();
  ~SimulatedIOThread();
  SimulatedIOThread(const SimulatedIOThread&) = delete;
  SimulatedIOThread& operator=(const SimulatedIOThread&) = delete;

  // False while the device runs, or for no rate or no frames. Interleaved
  // Float32 buffers.
  bool setFormat(Float64 sampleRate, UInt32 framesPerBuffer, UInt32 inputChannels,
                 UInt32 outputChannels);

  OSStatus create(AudioObjectID device, AudioDeviceIOProc proc, void* clientData,
                  AudioDeviceIOProcID& procId);
  OSStatus destroy(AudioDeviceIOProcID procId);
  OSStatus start(AudioDeviceIOProcID procId);
  OSStatus stop(AudioDeviceIOProcID procId);
  bool isRunning() const;
  // For tests: the IO thread, made at the first start, to wait for it to
  // park on the virtual clock.
  std::thread::id threadId() const;

 private:
  struct Proc {
    std::uint64_t serial;
    AudioObjectID device;
    AudioDeviceIOProc proc;
    void* clientData;
    bool started;
  };

  static AudioDeviceIOProcID idOf(std::uint64_t serial);
  Proc* find(AudioDeviceIOProcID procId);  // under m_lock
  bool running() const;                    // under m_lock
  // Waits for a call of the proc in progress, unless on the IO thread.
  void awaitCallOf(std::unique_lock<std::mutex>& lock, std::uint64_t serial);
  void changed();  // under m_lock: the thread rereads the state
  void run();
  void cycle(std::unique_lock<std::mutex>& lock);
  // Host time when this many buffers have passed since the device started.
  std::uint64_t hostTimeAfter(std::uint64_t buffers) const;

  mutable std::mutex m_lock;        // guards everything below
  std::condition_variable m_wake;   // the IO thread: the state changed
  std::condition_variable m_calls;  // stoppers: a call ended
  std::vector<Proc> m_procs;        // in serial order
  std::uint64_t m_nextSerial = 1;
  bool m_deviceStarted = false;  // started with a null proc id
  Float64 m_sampleRate = 48000;
  UInt32 m_framesPerBuffer = 512;
  std::vector<Float32> m_input;
  std::vector<Float32> m_output;
  UInt32 m_inputChannels = 2;
  UInt32 m_outputChannels = 2;
  std::uint64_t m_anchor = 0;      // host time the device started at
  std::uint64_t m_cycle = 0;       // the next cycle
  std::uint64_t m_calling = 0;     // serial of the proc being called, 0 when none
  std::uint64_t m_generation = 0;  // bumped at every start from stopped
  bool m_inCycle = false;
  bool m_quit = false;
  std::thread m_thread;  // made at the first start
};

}  // namespace platform::coreaudio
