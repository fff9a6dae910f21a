#pragma once
// One device of a HAL plug-in as the registry publishes it: every property
// is answered from the plug-in's driver interface, apart from those the
// server itself makes ('gone', 'diff', 'oink', and a device scope's 'sfmt',
// which is the first stream's of that scope). The plug-in's lists of stream,
// control and owned-object ids are kept from clients; its lists of device
// ids are answered with the devices' published ids. IO procs run in the
// device's IO cycles, whose times come from the device's zero time stamps
// and the host time: each cycle's input ends one safety offset before the
// device's present sample time and its output begins one safety offset
// after it, and the IO thread's cycles follow each other by exactly one
// buffer, so every frame is read and written once, in order. The plug-in
// is never called with the device's lock held. A client's set of the
// nominal rate answers once the changes it made the plug-in ask for are
// made, with the status of one that failed.

#include <CoreAudio/AudioServerPlugIn.h>
#include <PlatformCoreAudio/AudioObjectProvider.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "ConfigurationChanges.h"
#include "PublishedIds.h"

namespace platform::coreaudio {

class AudioObjectRegistry;

class PlugInDevice final : public AudioObjectProvider {
 public:
  PlugInDevice(AudioServerPlugInDriverRef driver, AudioObjectID driverId,
               AudioObjectRegistry& registry, const std::atomic<bool>& manualCycles,
               std::shared_ptr<const PublishedIds> published,
               std::shared_ptr<ConfigurationChanges> changes);
  ~PlugInDevice() override;

  AudioObjectID driverId() const { return driverId_; }
  AudioObjectID publishedId() const { return publishedId_.load(std::memory_order_acquire); }
  void setPublishedId(AudioObjectID id) { publishedId_.store(id, std::memory_order_release); }
  // Whether the plug-in id is the device's own or one of its streams' or
  // controls'.
  bool owns(AudioObjectID driverObject) const;
  // Rereads the stream and control lists, after a change.
  void readObjects();
  // Stops IO for a configuration change; true when it ran.
  bool suspendIO();
  void resumeIO();
  bool runIOCycle();
  // Stops IO and ends the IO thread, for good.
  void shutDown();
  // The server's manual-cycles setting changed: the IO thread looks again.
  void manualCyclesChanged();
  std::thread::id ioThread() const;

  bool hasProperty(const AudioObjectPropertyAddress& address) const override;
  OSStatus isPropertySettable(const AudioObjectPropertyAddress& address,
                              Boolean& settable) const override;
  OSStatus getPropertyDataSize(const AudioObjectPropertyAddress& address, UInt32 qualifierSize,
                               const void* qualifier, UInt32& dataSize) const override;
  OSStatus getPropertyData(const AudioObjectPropertyAddress& address, UInt32 qualifierSize,
                           const void* qualifier, UInt32& ioDataSize, void* data) const override;
  OSStatus setPropertyData(const AudioObjectPropertyAddress& address, UInt32 qualifierSize,
                           const void* qualifier, UInt32 dataSize, const void* data) override;

  OSStatus createIOProcID(AudioObjectID device, AudioDeviceIOProc proc, void* clientData,
                          AudioDeviceIOProcID& procId) override;
  OSStatus destroyIOProcID(AudioDeviceIOProcID procId) override;
  OSStatus start(AudioDeviceIOProcID procId) override;
  OSStatus stop(AudioDeviceIOProcID procId) override;

 private:
  struct Proc {
    std::uintptr_t serial;
    AudioDeviceIOProc proc;
    void* clientData;
    bool started;
  };
  enum class Kind { Hidden, HostMade, StreamFormat, DeviceList, Driver };

  Kind kindOf(const AudioObjectPropertyAddress& address) const;
  // The first stream of a device scope, 0 when there is none.
  AudioObjectID firstStream(AudioObjectPropertyScope scope) const;
  static AudioObjectPropertyAddress streamAddress(const AudioObjectPropertyAddress& address);
  bool wantsIO() const;  // under lock_
  // Starts or stops the plug-in's IO as wanted, calling the plug-in with
  // the lock released; the plug-in's refusal to start.
  OSStatus updateRunning(std::unique_lock<std::mutex>& lock);
  // Waits until no start or stop of the plug-in's IO is in progress.
  void awaitSettled(std::unique_lock<std::mutex>& lock);
  // One cycle at the device's present sample time `now`; under lock_,
  // released around every call into the plug-in and the procs.
  struct ZeroStamp {
    Float64 sampleTime = 0;
    UInt64 hostTime = 0;
  };
  void cycle(std::unique_lock<std::mutex>& lock, Float64 now, const ZeroStamp& zero);
  // The device's zero time stamp, read without the lock; none while the
  // device has published none (host time 0).
  std::optional<ZeroStamp> zeroTimeStamp() const;
  // The device's sample time at a host time by the stamp, and the host time
  // at which it reaches a sample time; at the rate of the last start.
  Float64 sampleTimeAt(UInt64 hostTime, const ZeroStamp& zero) const;
  UInt64 hostTimeOf(Float64 sampleTime, const ZeroStamp& zero) const;
  // Waits, under lock_, until no cycle runs on another thread.
  void awaitCycleEnd(std::unique_lock<std::mutex>& lock);
  void runThread();
  // Waits for a call of the proc in progress, unless on the cycle's thread.
  void awaitCallOf(std::unique_lock<std::mutex>& lock, std::uintptr_t serial);
  // The plug-in's answer for one of its objects, its size believed only as
  // far as the caller's buffer goes.
  OSStatus readFromDriver(AudioObjectID object, const AudioObjectPropertyAddress& address,
                          UInt32 qualifierSize, const void* qualifier, UInt32& ioDataSize,
                          void* data) const;
  // Rewrites a list of the plug-in's device ids in place as their published
  // ids, dropping those not published; the size of what is left.
  UInt32 publishIds(UInt32 size, void* data) const;
  Float64 sampleRate() const;
  UInt32 safetyOffset(AudioObjectPropertyScope scope) const;
  void reportRunning();
  UInt32 channels(AudioObjectPropertyScope scope) const;

  const AudioServerPlugInDriverRef driver_;
  const AudioObjectID driverId_;
  AudioObjectRegistry& registry_;
  const std::atomic<bool>& manual_;  // the plug-in's: cycles only by runIOCycle
  const std::shared_ptr<const PublishedIds> published_;
  const std::shared_ptr<ConfigurationChanges> changes_;
  // Set once it is published; read by reports on the plug-in's threads.
  std::atomic<AudioObjectID> publishedId_{kAudioObjectUnknown};

  // Apart from lock_: plug-in reports look their object up here while the
  // device may be calling into the plug-in under lock_.
  mutable std::mutex objectsLock_;  // guards the three lists
  std::vector<AudioObjectID> inputStreams_;
  std::vector<AudioObjectID> outputStreams_;
  std::vector<AudioObjectID> controls_;

  mutable std::mutex lock_;  // guards everything below
  std::vector<Proc> procs_;
  std::uintptr_t nextSerial_ = 1;
  bool deviceStarted_ = false;  // started with a null proc id
  bool running_ = false;        // the driver's IO is started
  bool suspended_ = false;      // stopped for a configuration change
  bool changing_ = false;       // a thread is starting or stopping the plug-in's IO
  bool quit_ = false;
  bool threadEnded_ = false;  // the IO thread has left its loop
  std::uint64_t cycles_ = 0;
  std::uint64_t starts_ = 0;  // of the plug-in's IO
  std::uint64_t period_ = 0;  // of one cycle, read from the rate at each start
  Float64 rate_ = 48000;      // read at each start, as the two safety offsets
  UInt32 inputSafety_ = 0;
  UInt32 outputSafety_ = 0;
  bool inCycle_ = false;  // a cycle runs, the lock released or not
  // When the plug-in's IO last started; read by the cycles without the lock.
  std::atomic<std::uint64_t> startHost_{0};
  std::uint64_t calling_ = 0;    // serial of the proc being called, 0 when none
  std::thread::id cycleThread_;  // the thread in a cycle
  std::vector<Float32> input_;
  std::vector<Float32> output_;
  std::condition_variable wake_;
  std::thread thread_;
};

}  // namespace platform::coreaudio
