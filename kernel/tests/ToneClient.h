#pragma once
// An audio family client playing a 1 kHz tone on both output channels (the
// right one inverted) and keeping the input's floats.

#include <IOKit/audio/IOAudioEngine.h>

#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "VelmorUSBAudioSampleConversion.h"

struct ToneClient : platform::kernel::AudioEngineClient {
  explicit ToneClient(UInt32 inputChannels = 2) : inputChannels(inputChannels) {}

  static float tone(UInt32 n) {
    return 0.8f * std::sin(2.0f * static_cast<float>(M_PI) * static_cast<float>(n % 48) / 48.0f);
  }
  void renderOutput(IOAudioStream*, void* buffer, UInt32 frames) override {
    auto* samples = static_cast<float*>(buffer);
    for (UInt32 f = 0; f < frames; ++f, ++rendered) {
      samples[2 * f] = tone(rendered);
      samples[2 * f + 1] = -tone(rendered);
    }
  }
  void receiveInput(IOAudioStream*, const void* buffer, UInt32 frames) override {
    std::lock_guard lock(mutex);
    const auto* samples = static_cast<const float*>(buffer);
    received.insert(received.end(), samples, samples + inputChannels * frames);
  }
  std::vector<float> takeReceived() {
    std::lock_guard lock(mutex);
    return std::exchange(received, {});
  }

  const UInt32 inputChannels;
  UInt32 rendered = 0;
  std::mutex mutex;
  std::vector<float> received;
};

// A float as the device's 16-bit sample.
inline SInt16 encoded16(float x) {
  UInt8 bytes[2];
  VelmorUSBAudioSampleConversion::encode(x, 16, bytes);
  return static_cast<SInt16>(bytes[0] | bytes[1] << 8);
}
