// The audio family's state machine and IO driver thread of an engine.

#include <IOKit/IOLib.h>
#include <IOKit/audio/IOAudioEngine.h>
#include <IOKit/audio/IOAudioStream.h>
#include <PlatformClock/PlatformClock.h>

#include <algorithm>
#include <cstring>

namespace clk = platform::clock;

namespace {

// Frames moved per cycle, and so the cycle's period at the engine's rate.
constexpr UInt32 kBlockFrames = 512;

// Gives the frames from one ring position forward to another. The ring size is added first so the
// unsigned subtraction cannot wrap: from 2000 to 100 in a ring of 2048 is 148. Both positions must
// lie inside the ring, and equal ones give 0, never a full lap.
UInt32 ringDistance(UInt32 from, UInt32 to, UInt32 ringFrames) {
  return (to + ringFrames - from) % ringFrames;
}

}  // namespace

IOAudioEngineState IOAudioEngine::getState() const {
  std::lock_guard lock(mutex_);
  return state_;
}

IOReturn IOAudioEngine::startClient(platform::kernel::AudioEngineClient* client) {
  if (!client) return kIOReturnBadArgument;
  {
    std::lock_guard lock(mutex_);
    if (client_) return kIOReturnBusy;
  }
  // Buffers and hardware are made ready before client_ is set, because the IO thread skips its
  // cycles while that is null.
  if (!prepareBuffers()) return kIOReturnNoMemory;
  const IOReturn result = performAudioEngineStart();
  if (result != kIOReturnSuccess) return result;
  std::lock_guard lock(mutex_);
  client_ = client;
  state_ = kIOAudioEngineRunning;
  // The cursors are placed by the IO thread itself at its next cycle, from the position the
  // hardware has by then.
  cursorsReset_ = true;
  if (!ioThread_.joinable()) {
    // An earlier stopIOThread leaves the flag set, and a new thread would end at once if it were
    // not cleared.
    quit_ = false;
    ioThread_ = clk::startThread([this] { ioThreadMain(); });
  }
  return kIOReturnSuccess;
}

IOReturn IOAudioEngine::stopClient(platform::kernel::AudioEngineClient* client) {
  IOAudioEngineState previous;
  {
    std::unique_lock lock(mutex_);
    if (!client || client != client_) return kIOReturnBadArgument;
    // A cycle uses client_ without the lock, so the client is cleared only between cycles. Calling
    // this from a client callback would wait for the very cycle it is in.
    clk::wait(lock, changed_, [this] { return !cycleActive_; });
    previous = state_;
    client_ = nullptr;
    state_ = kIOAudioEngineStopped;
  }
  stopIOThread();
  // A paused engine has already had its hardware stopped by pauseAudioEngine, so this is not done
  // twice.
  return previous == kIOAudioEngineRunning ? performAudioEngineStop() : kIOReturnSuccess;
}

// The client and the IO thread stay in place. The thread keeps its timing but runs no cycles until
// the engine is resumed.
IOReturn IOAudioEngine::pauseAudioEngine() {
  {
    std::unique_lock lock(mutex_);
    if (state_ != kIOAudioEngineRunning) return kIOReturnSuccess;
    clk::wait(lock, changed_, [this] { return !cycleActive_; });
    state_ = kIOAudioEnginePaused;
  }
  return performAudioEngineStop();
}

IOReturn IOAudioEngine::resumeAudioEngine() {
  if (getState() != kIOAudioEnginePaused) return kIOReturnSuccess;
  // A change while paused may have given a stream another format.
  if (!prepareBuffers()) return kIOReturnNoMemory;
  const IOReturn result = performAudioEngineStart();
  std::lock_guard lock(mutex_);
  if (state_ != kIOAudioEnginePaused) return result;
  state_ = result == kIOReturnSuccess ? kIOAudioEngineRunning : kIOAudioEngineStopped;
  // The old cursors belong to the position before the pause, so they are set anew.
  cursorsReset_ = true;
  return result;
}

void IOAudioEngine::stopIOThread() {
  {
    std::lock_guard lock(mutex_);
    if (!ioThread_.joinable()) return;
    quit_ = true;
    // Wakes the thread from its timed wait, so the join need not last until the next deadline.
    clk::notifyAll(changed_);
  }
  // Done without mutex_, which the thread must take again before it can leave its loop.
  ioThread_.join();
}

// Buffers: sized while no cycle runs.

bool IOAudioEngine::prepareBuffers() {
  // Starts from empty slots, so changed channel counts get new sizes. After a failure, the buffers
  // made so far stay until the next freeBuffers.
  freeBuffers();
  for (UInt32 i = 0; i < getNumAudioStreams(); ++i) {
    IOAudioStream* stream = getAudioStream(i);
    const UInt32 channels = stream->getFormat()->fNumChannels;
    // A stereo stream takes 512 * 2 * 4 = 4096 bytes. Counting at least one channel keeps the size
    // above zero.
    blockBufferBytes_[i] = kBlockFrames * std::max<UInt32>(channels, 1) * sizeof(float);
    blockBuffers_[i] = IOMallocZero(blockBufferBytes_[i]);
    if (!blockBuffers_[i]) return false;
    if (stream->getDirection() == kIOAudioStreamDirectionOutput &&
        stream->getFormat()->fIsMixable) {
      // Spans the whole ring, not one block, since runOutput addresses it by ring position.
      const UInt32 samples = numSampleFramesPerBuffer * channels;
      auto* mix = static_cast<float*>(IOMallocZero(sizeof(float) * samples));
      if (!mix && samples) return false;
      stream->setMixBuffer(mix, samples);
    }
  }
  return true;
}

void IOAudioEngine::freeBuffers() {
  for (UInt32 i = 0; i < kMaxStreams; ++i) {
    IOFree(blockBuffers_[i], blockBufferBytes_[i]);
    blockBuffers_[i] = nullptr;
    blockBufferBytes_[i] = 0;
  }
}

// The IO thread: one cycle per block of frames at the engine's rate.

void IOAudioEngine::ioThreadMain() {
  std::unique_lock lock(mutex_);
  uint64_t deadline = clk::nowNanos();
  while (!quit_) {
    const UInt32 rate = sampleRate.whole ? sampleRate.whole : 48000;
    // Counts from the former deadline, so small delays do not add up; at 48000 a block lasts
    // 10,666,666 ns. When that time has already passed, the present time is used, which drops
    // missed periods instead of running a burst of cycles.
    deadline = std::max(deadline + UInt64{kBlockFrames} * 1'000'000'000 / rate, clk::nowNanos());
    clk::waitUntil(lock, changed_, deadline, [this] { return quit_; });
    if (quit_ || state_ != kIOAudioEngineRunning || !client_) continue;
    // Marks the time in which the lock is released for the cycle. stopClient and pauseAudioEngine
    // wait until it is cleared.
    cycleActive_ = true;
    lock.unlock();
    runCycle();
    lock.lock();
    cycleActive_ = false;
    clk::notifyAll(changed_);
  }
}

void IOAudioEngine::resetCursors() {
  const UInt32 position = getCurrentSampleFrame() % numSampleFramesPerBuffer;
  for (UInt32 i = 0; i < getNumAudioStreams(); ++i) {
    IOAudioStream* stream = getAudioStream(i);
    StreamCursor& cursor = cursors_[i];
    if (stream->getDirection() == kIOAudioStreamDirectionOutput) {
      cursor.erased = position;
      cursor.next = (position + outputSampleOffset_) % numSampleFramesPerBuffer;
      if (stream->getMixBuffer()) {
        // Output is added into this buffer, so leftovers from before the reset would be heard
        // again.
        std::memset(stream->getMixBuffer(), 0, sizeof(float) * stream->getMixBufferSamples());
      }
    } else {
      // Input begins the offset behind the hardware: position 100 with an offset of 300 in a ring
      // of 2048 gives 1848. Anything recorded earlier is skipped.
      cursor.next = ringDistance(inputSampleOffset_ % numSampleFramesPerBuffer, position,
                                 numSampleFramesPerBuffer);
    }
  }
}

void IOAudioEngine::runCycle() {
  // Asks for a ring of at least four blocks, 2048 frames, which also keeps the modulo operations
  // below from dividing by zero.
  if (numSampleFramesPerBuffer < 4 * kBlockFrames) return;
  bool reset;
  {
    std::lock_guard lock(mutex_);
    // Read and cleared under one lock, so a reset asked for later is kept for the next cycle.
    reset = cursorsReset_;
    cursorsReset_ = false;
  }
  if (reset) resetCursors();
  const UInt32 position = getCurrentSampleFrame() % numSampleFramesPerBuffer;
  for (UInt32 i = 0; i < getNumAudioStreams(); ++i) {
    IOAudioStream* stream = getAudioStream(i);
    if (!stream->getSampleBuffer()) continue;
    if (stream->getDirection() == kIOAudioStreamDirectionOutput) {
      runOutput(stream, cursors_[i], position);
    } else {
      runInput(stream, cursors_[i], position);
    }
  }
}

// Erases what was played, then writes up to a block past the play position
// plus the output offset.
void IOAudioEngine::runOutput(IOAudioStream* stream, StreamCursor& cursor, UInt32 position) {
  const UInt32 ringFrames = numSampleFramesPerBuffer;
  const IOAudioStreamFormat* format = stream->getFormat();
  float* mix = stream->getMixBuffer();
  UInt32 played = ringDistance(cursor.erased, position, ringFrames);
  while (played > 0) {
    // Stops at the ring's end: 200 frames from 1900 in a ring of 2048 are erased as 148 and then
    // 52.
    const UInt32 count = std::min(played, ringFrames - cursor.erased);
    eraseOutputSamples(mix, stream->getSampleBuffer(), cursor.erased, count, format, stream);
    cursor.erased = (cursor.erased + count) % ringFrames;
    played -= count;
  }
  // With position 1000 and offset 64 the target is 1576, so a cursor at 1064 has 512 frames to
  // write.
  const UInt32 target = (position + outputSampleOffset_ + kBlockFrames) % ringFrames;
  UInt32 ahead = ringDistance(cursor.next, target, ringFrames);
  // A distance on a ring cannot tell far behind from slightly ahead: a cursor at 1577 with target
  // 1576 shows 2047. Over half the ring therefore counts as a lost position.
  if (ahead > ringFrames / 2) {
    // The client fell behind the play head: write from the head on.
    cursor.next = (position + outputSampleOffset_) % ringFrames;
    ahead = kBlockFrames;
  }
  const UInt32 streamIndex = streams_->getNextIndexOfObject(stream, 0);
  void* block = blockBuffers_[streamIndex];
  const UInt32 channels = format->fNumChannels;
  while (ahead > 0) {
    const UInt32 count = std::min({ahead, ringFrames - cursor.next, kBlockFrames});
    // Cleared each time, so frames the client leaves unwritten are silent.
    std::memset(block, 0, blockBufferBytes_[streamIndex]);
    client_->renderOutput(stream, block, count);
    if (mix && format->fIsMixable) {
      const auto* rendered = static_cast<const float*>(block);
      float* mixed = mix + static_cast<size_t>(cursor.next) * channels;
      // Adds to what is there, which relies on the erase above having cleared these frames since
      // the last lap.
      for (UInt32 s = 0; s < count * channels; ++s) mixed[s] += rendered[s];
      clipOutputSamples(mix, stream->getSampleBuffer(), cursor.next, count, format, stream);
    } else {
      clipOutputSamples(block, stream->getSampleBuffer(), cursor.next, count, format, stream);
    }
    cursor.next = (cursor.next + count) % ringFrames;
    ahead -= count;
  }
}

// Reads what the device delivered up to the play position less the input
// offset.
void IOAudioEngine::runInput(IOAudioStream* stream, StreamCursor& cursor, UInt32 position) {
  const UInt32 ringFrames = numSampleFramesPerBuffer;
  const UInt32 end = ringDistance(inputSampleOffset_ % ringFrames, position, ringFrames);
  UInt32 delivered = ringDistance(cursor.next, end, ringFrames);
  // The same half-ring rule as for output, but here the backlog is dropped and reading goes on
  // from the present end in a later cycle.
  if (delivered > ringFrames / 2) {
    cursor.next = end;
    delivered = 0;
  }
  const UInt32 streamIndex = streams_->getNextIndexOfObject(stream, 0);
  void* block = blockBuffers_[streamIndex];
  while (delivered > 0) {
    // Bounded by the frames due, the ring's end and the block buffer: 600 frames from 1900 in a
    // ring of 2048 go out as 148 and then 452.
    const UInt32 count = std::min({delivered, ringFrames - cursor.next, kBlockFrames});
    convertInputSamples(stream->getSampleBuffer(), block, cursor.next, count, stream->getFormat(),
                        stream);
    // The next pass reuses the block, so its contents hold only during this call.
    client_->receiveInput(stream, block, count);
    cursor.next = (cursor.next + count) % ringFrames;
    delivered -= count;
  }
}
