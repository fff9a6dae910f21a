// IO procs on a test device: registration, start and stop, one call per
// buffer on virtual time, and stopping from inside a proc or from another
// thread while a proc runs.

#include <PlatformClock/PlatformClock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Gate.h"
#include "PublishedDevice.h"

namespace {

namespace clock = platform::clock;

// 480 / 48000 s is 10 ms, or 10,000,000 ns. The value must change together with the format that
// SetUp sets; the sample times and byte counts the tests expect rest on the same 480 frames.
constexpr uint64_t kBufferNanos = 10'000'000;  // 480 frames at 48 kHz

// What one call was given. The time stamps are copied by value, because the pointers passed to a
// proc are only good during the call, while the tests look at them afterwards.
struct Call {
  std::string proc;
  AudioObjectID device;
  AudioTimeStamp now, input, output;
  UInt32 inputBytes, outputBytes, outputChannels;
  bool outputWasZero;
};

// The record shared by the procs of a test. Procs append on the IO thread while the test thread
// reads, so both sides take the lock.
struct Calls {
  std::mutex lock;
  std::vector<Call> calls;

  // Returns a copy made under the lock, so the test can walk it while procs go on appending.
  std::vector<Call> taken() {
    std::lock_guard hold(lock);
    return calls;
  }
  std::vector<std::string> names() {
    std::vector<std::string> result;
    for (const Call& call : taken()) result.push_back(call.proc);
    return result;
  }
};

// One registered proc; it may stop itself or stop at a gate.
struct Proc {
  Calls* calls;
  std::string name;
  // Filled in by create(). A proc that stops itself passes this id from inside its call, so it
  // must be set before the proc is started.
  AudioDeviceIOProcID id = nullptr;
  bool stopsItself = false;
  Gate* gate = nullptr;

  // Runs with its Proc as client data, so that Proc must outlive the registration. It records the
  // call first, then stops itself, then waits at the gate: a test that sees the arrival at the
  // gate can count on the call being recorded.
  static OSStatus run(AudioObjectID device, const AudioTimeStamp* now, const AudioBufferList* input,
                      const AudioTimeStamp* inputTime, AudioBufferList* output,
                      const AudioTimeStamp* outputTime, void* data) {
    auto* self = static_cast<Proc*>(data);
    auto* samples = static_cast<Float32*>(output->mBuffers[0].mData);
    bool zero = true;
    for (UInt32 i = 0; i < output->mBuffers[0].mDataByteSize / sizeof(Float32); ++i) {
      // Tested before the sample is overwritten with 1. The ones left behind would show up as
      // non-zero in the next proc or the next cycle if the buffer were not cleared for each call.
      zero = zero && samples[i] == 0.0f;
      samples[i] = 1.0f;
    }
    {
      // Held only for the append. If it were still held at the gate, a blocked proc would keep the
      // test from reading the calls.
      std::lock_guard hold(self->calls->lock);
      self->calls->calls.push_back(
          {self->name, device, *now, *inputTime, *outputTime, input->mBuffers[0].mDataByteSize,
           output->mBuffers[0].mDataByteSize, output->mBuffers[0].mNumberChannels, zero});
    }
    if (self->stopsItself) {
      // Made from inside the very call that a stop would otherwise wait for, so this must return
      // without waiting or the thread would wait for itself.
      EXPECT_EQ(AudioDeviceStop(device, self->id), kAudioHardwareNoError);
    }
    if (self->gate != nullptr) self->gate->arriveAndWait();
    return kAudioHardwareNoError;
  }
};

class IOProcs : public ::testing::Test {
 protected:
  // The virtual clock comes first, so that the start time and the IO thread made later both use
  // it. The format is set before any start, because a running device refuses a new one.
  void SetUp() override {
    clock::useVirtualClock();
    start = clock::nowNanos();
    ASSERT_TRUE(device.properties().io().setFormat(48000, 480, 2, 2));
  }
  void TearDown() override { clock::useRealClock(); }

  AudioDeviceIOProcID create(Proc& proc) {
    EXPECT_EQ(AudioDeviceCreateIOProcID(device.id(), Proc::run, &proc, &proc.id),
              kAudioHardwareNoError);
    return proc.id;
  }
  // The IO thread is made by the first start; let it park before advancing.
  void settleFirstStart() {
    ASSERT_TRUE(clock::waitForThread(device.properties().io().threadId()));
  }

  PublishedDevice device;
  Calls calls;
  uint64_t start = 0;
};

TEST_F(IOProcs, AStartedProcRunsOncePerBuffer) {
  Proc proc{&calls, "a"};
  create(proc);
  EXPECT_EQ(AudioDeviceStart(device.id(), proc.id), kAudioHardwareNoError);
  settleFirstStart();
  EXPECT_TRUE(device.properties().io().isRunning());

  // One nanosecond short of a full buffer gives no call; the next nanosecond gives exactly one.
  clock::advance(kBufferNanos - 1);
  EXPECT_TRUE(calls.taken().empty());
  clock::advance(1);
  std::vector<Call> taken = calls.taken();
  ASSERT_EQ(taken.size(), 1u);
  const Call& first = taken[0];
  EXPECT_EQ(first.device, device.id());
  // The first call comes when one buffer has passed, at sample 480. Its input began one buffer
  // earlier, at 0, and its output is due one buffer later, at 960; the host times are spaced the
  // same way.
  EXPECT_EQ(first.now.mSampleTime, 480);
  EXPECT_EQ(first.now.mHostTime, start + kBufferNanos);
  EXPECT_EQ(first.input.mSampleTime, 0);
  EXPECT_EQ(first.input.mHostTime, start);
  EXPECT_EQ(first.output.mSampleTime, 960);
  EXPECT_EQ(first.output.mHostTime, start + 2 * kBufferNanos);
  EXPECT_EQ(first.now.mFlags & kAudioTimeStampHostTimeValid, UInt32(kAudioTimeStampHostTimeValid));
  EXPECT_EQ(first.inputBytes, 480u * 2 * sizeof(Float32));
  EXPECT_EQ(first.outputBytes, 480u * 2 * sizeof(Float32));
  EXPECT_EQ(first.outputChannels, 2u);

  // A single advance over two buffers must give two separate calls, at samples 960 and 1440, not
  // one merged call.
  clock::advance(2 * kBufferNanos);
  taken = calls.taken();
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[2].now.mSampleTime, 3 * 480);
  EXPECT_TRUE(taken[2].outputWasZero);

  EXPECT_FALSE(device.properties().io().setFormat(44100, 441, 2, 2));
  EXPECT_EQ(AudioDeviceStop(device.id(), proc.id), kAudioHardwareNoError);
  EXPECT_FALSE(device.properties().io().isRunning());
  clock::advance(3 * kBufferNanos);
  EXPECT_EQ(calls.taken().size(), 3u);
  EXPECT_EQ(AudioDeviceDestroyIOProcID(device.id(), proc.id), kAudioHardwareNoError);
}

TEST_F(IOProcs, ProcsRunInCreationOrderAndStopApart) {
  Proc a{&calls, "a"}, b{&calls, "b"};
  create(a);
  create(b);
  // Started in the reverse of the creation order, so the expected "a", "b" can only come from the
  // order of creation.
  AudioDeviceStart(device.id(), b.id);
  settleFirstStart();
  AudioDeviceStart(device.id(), a.id);
  // Starting a started proc again changes nothing.
  AudioDeviceStart(device.id(), a.id);
  clock::advance(kBufferNanos);
  EXPECT_EQ(calls.names(), (std::vector<std::string>{"a", "b"}));
  // Proc a has just filled its output with ones, yet b finds zeros: procs do not see each other's
  // samples.
  EXPECT_TRUE(calls.taken()[1].outputWasZero);

  AudioDeviceStop(device.id(), a.id);
  clock::advance(kBufferNanos);
  EXPECT_EQ(calls.names(), (std::vector<std::string>{"a", "b", "b"}));
  AudioDeviceDestroyIOProcID(device.id(), a.id);
  AudioDeviceDestroyIOProcID(device.id(), b.id);
}

TEST_F(IOProcs, TheDeviceRunsWithoutAProcAndKeepsItsTime) {
  // A null proc id starts the device itself, so its time runs on with nothing to call.
  EXPECT_EQ(AudioDeviceStart(device.id(), nullptr), kAudioHardwareNoError);
  settleFirstStart();
  clock::advance(kBufferNanos);
  Proc proc{&calls, "late"};
  create(proc);
  // Started before the null start is taken back, so the device is never without a reason to run.
  // The late proc's first call is therefore at sample 960, the second buffer, and not at 480.
  AudioDeviceStart(device.id(), proc.id);
  EXPECT_EQ(AudioDeviceStop(device.id(), nullptr), kAudioHardwareNoError);
  clock::advance(kBufferNanos);
  const std::vector<Call> taken = calls.taken();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].now.mSampleTime, 960);
  AudioDeviceDestroyIOProcID(device.id(), proc.id);
}

TEST_F(IOProcs, AProcStopsItselfWithoutWaiting) {
  Proc proc{&calls, "once"};
  proc.stopsItself = true;
  create(proc);
  AudioDeviceStart(device.id(), proc.id);
  settleFirstStart();
  clock::advance(3 * kBufferNanos);
  // Three buffers pass but only the first reaches the proc. It was the only one started, so its
  // stop also ends the device's IO.
  EXPECT_EQ(calls.taken().size(), 1u);
  EXPECT_FALSE(device.properties().io().isRunning());
  AudioDeviceDestroyIOProcID(device.id(), proc.id);
}

TEST_F(IOProcs, DestroyingAStartedProcStopsIt) {
  Proc proc{&calls, "a"};
  create(proc);
  AudioDeviceStart(device.id(), proc.id);
  settleFirstStart();
  clock::advance(kBufferNanos);
  EXPECT_EQ(AudioDeviceDestroyIOProcID(device.id(), proc.id), kAudioHardwareNoError);
  EXPECT_FALSE(device.properties().io().isRunning());
  clock::advance(kBufferNanos);
  EXPECT_EQ(calls.taken().size(), 1u);
  // Destroying the proc also ends its id, so a later start with it is refused.
  EXPECT_EQ(AudioDeviceStart(device.id(), proc.id), kAudioHardwareIllegalOperationError);
}

TEST_F(IOProcs, StoppingWaitsOnlyForACallOfThatProc) {
  Gate gate;
  Proc blocked{&calls, "blocked"}, other{&calls, "other"};
  // The blocked proc is created first and so is called first, which leaves the other one still
  // waiting for its turn in the same cycle.
  blocked.gate = &gate;
  create(blocked);
  create(other);
  AudioDeviceStart(device.id(), blocked.id);
  settleFirstStart();
  AudioDeviceStart(device.id(), other.id);
  clock::advance(kBufferNanos);
  gate.awaitArrivals(1);

  // The proc after the blocked one is stopped at once and misses its turn.
  EXPECT_EQ(AudioDeviceStop(device.id(), other.id), kAudioHardwareNoError);
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    EXPECT_EQ(AudioDeviceStop(device.id(), blocked.id), kAudioHardwareNoError);
    stopped = true;
  });
  // Returns once the stopper is parked on the clock, that is, waiting inside its stop. Only then
  // does the unset flag prove that the stop waits, and not that the thread was slow to begin.
  ASSERT_TRUE(clock::waitForThread(stopper.get_id()));
  EXPECT_FALSE(stopped.load());
  // Must come before the join: the stopper cannot finish until the blocked call returns.
  gate.open();
  stopper.join();
  EXPECT_EQ(calls.names(), std::vector<std::string>{"blocked"});
  AudioDeviceDestroyIOProcID(device.id(), blocked.id);
  AudioDeviceDestroyIOProcID(device.id(), other.id);
}

TEST_F(IOProcs, BadCallsAreRefused) {
  Proc proc{&calls, "a"};
  AudioDeviceIOProcID id = nullptr;
  const AudioDeviceIOProcID unknown = reinterpret_cast<AudioDeviceIOProcID>(std::uintptr_t(999));
  EXPECT_EQ(AudioDeviceCreateIOProcID(device.id(), nullptr, &proc, &id),
            kAudioHardwareIllegalOperationError);
  EXPECT_EQ(AudioDeviceCreateIOProcID(device.id(), Proc::run, &proc, nullptr),
            kAudioHardwareIllegalOperationError);
  // An id with no object behind it is a bad object; the system object below exists but is no
  // device, so it gives a bad device instead.
  EXPECT_EQ(AudioDeviceCreateIOProcID(device.id() + 1000, Proc::run, &proc, &id),
            kAudioHardwareBadObjectError);
  EXPECT_EQ(AudioDeviceCreateIOProcID(kAudioObjectSystemObject, Proc::run, &proc, &id),
            kAudioHardwareBadDeviceError);
  EXPECT_EQ(AudioDeviceStart(kAudioObjectSystemObject, nullptr), kAudioHardwareBadDeviceError);
  EXPECT_EQ(AudioDeviceStop(kAudioObjectSystemObject, nullptr), kAudioHardwareBadDeviceError);
  EXPECT_EQ(AudioDeviceDestroyIOProcID(kAudioObjectSystemObject, unknown),
            kAudioHardwareBadDeviceError);
  EXPECT_EQ(AudioDeviceStart(device.id(), unknown), kAudioHardwareIllegalOperationError);
  EXPECT_EQ(AudioDeviceStop(device.id(), unknown), kAudioHardwareIllegalOperationError);
  EXPECT_EQ(AudioDeviceDestroyIOProcID(device.id(), unknown), kAudioHardwareIllegalOperationError);
  EXPECT_EQ(AudioDeviceDestroyIOProcID(device.id(), nullptr), kAudioHardwareIllegalOperationError);
  // The refused creates have left the caller's id untouched.
  EXPECT_EQ(id, nullptr);
  EXPECT_FALSE(device.properties().io().isRunning());
}

}  // namespace
