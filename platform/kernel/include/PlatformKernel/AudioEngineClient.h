#pragma once
// What the audio family's IO driver serves: a client of an engine that
// renders output and takes input, as the system's audio clients would.

#include <libkern/OSTypes.h>

class IOAudioStream;

namespace platform::kernel {

class AudioEngineClient {
 public:
  // frames of the stream's format into buffer: floats (channels per frame)
  // for a mixable format, the format's own bytes otherwise. Runs on the IO
  // thread.
  virtual void renderOutput(IOAudioStream* stream, void* buffer, UInt32 frames) = 0;
  // frames of input converted by the engine, floats for a mixable format.
  virtual void receiveInput(IOAudioStream* stream, const void* buffer, UInt32 frames) = 0;

 protected:
  ~AudioEngineClient() = default;
};

}  // namespace platform::kernel
