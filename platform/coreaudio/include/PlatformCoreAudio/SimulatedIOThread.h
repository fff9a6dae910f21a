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
  Proc* find(AudioDeviceIOProcID procId);  // under lock_
  bool running() const;                    // under lock_
  // Waits for a call of the proc in progress, unless on the IO thread.
  void awaitCallOf(std::unique_lock<std::mutex>& lock, std::uint64_t serial);
  void changed();  // under lock_: the thread rereads the state
  void run();
  void cycle(std::unique_lock<std::mutex>& lock);
  // Host time when this many buffers have passed since the device started.
  std::uint64_t hostTimeAfter(std::uint64_t buffers) const;

  mutable std::mutex lock_;        // guards everything below
  std::condition_variable wake_;   // the IO thread: the state changed
  std::condition_variable calls_;  // stoppers: a call ended
  std::vector<Proc> procs_;        // in serial order
  std::uint64_t nextSerial_ = 1;
  bool deviceStarted_ = false;  // started with a null proc id
  Float64 sampleRate_ = 48000;
  UInt32 framesPerBuffer_ = 512;
  std::vector<Float32> input_;
  std::vector<Float32> output_;
  UInt32 inputChannels_ = 2;
  UInt32 outputChannels_ = 2;
  std::uint64_t anchor_ = 0;      // host time the device started at
  std::uint64_t cycle_ = 0;       // the next cycle
  std::uint64_t calling_ = 0;     // serial of the proc being called, 0 when none
  std::uint64_t generation_ = 0;  // bumped at every start from stopped
  bool inCycle_ = false;
  bool quit_ = false;
  std::thread thread_;  // made at the first start
};

}  // namespace platform::coreaudio
