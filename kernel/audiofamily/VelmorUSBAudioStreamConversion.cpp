/*
 * Moves audio between the family's buffers and the device's ring without keeping state of its own.
 * Requests are first checked with fits; the two conversions then choose by fIsMixable between a
 * plain frame copy and a conversion between float and integer samples. Further steps come last
 * because they work on that result: the extension repeats ring bytes just written, and the left
 * channel is shifted inside the filled destination.
 */
#include "VelmorUSBAudioStreamConversion.h"

#include <cstring>

#include "VelmorUSBAudioSampleConversion.h"

// A span that passes the ring's end is refused whole, so a request that wraps must come as two
// calls. The sum is formed in 64 bits: in 32 bits, firstFrame 4294967295 plus 2 frames would wrap
// to 1 and pass.
bool VelmorUSBAudioStreamConversion::fits(const Ring& ring, UInt32 firstFrame, UInt32 frameCount) {
  return ring.bytes && ring.frameBytes &&
         (UInt64{firstFrame} + frameCount) * ring.frameBytes <= ring.size;
}

void VelmorUSBAudioStreamConversion::clipOutput(const void* mix, const Ring& ring,
                                                UInt32 firstFrame, UInt32 frameCount,
                                                const IOAudioStreamFormat& format,
                                                const VelmorUSBAudioOutputExtension* extension,
                                                float* heldRight) {
  const UInt32 channels = format.fNumChannels;
  const UInt32 formatFrameBytes = channels * (format.fBitWidth / 8);
  // The format's frame may be smaller than the ring's, such as 2 channels of 24 bits (6 bytes) in
  // a 12-byte frame, but a larger one would spill into the next ring frame.
  if (!mix || !fits(ring, firstFrame, frameCount) || formatFrameBytes > ring.frameBytes) return;
  if (!format.fIsMixable) {
    VelmorUSBAudioSampleConversion::copyFrames(static_cast<const UInt8*>(mix), formatFrameBytes,
                                               ring.bytes + firstFrame * ring.frameBytes,
                                               ring.frameBytes, frameCount, formatFrameBytes);
  } else {
    // An empty request passes no heldRight, so the sample held between calls stays as it was.
    VelmorUSBAudioSampleConversion::floatToInteger(
        static_cast<const float*>(mix), ring.bytes, firstFrame, frameCount, channels,
        format.fBitWidth, ring.frameBytes, frameCount ? heldRight : nullptr);
  }
  if (extension) {
    extension->mirror(ring.bytes, ring.size, firstFrame * ring.frameBytes,
                      frameCount * ring.frameBytes);
  }
}

void VelmorUSBAudioStreamConversion::convertInput(const Ring& ring, void* destination,
                                                  UInt32 firstFrame, UInt32 frameCount,
                                                  const IOAudioStreamFormat& format,
                                                  bool delayLeft) {
  const UInt32 channels = format.fNumChannels;
  const UInt32 formatFrameBytes = channels * (format.fBitWidth / 8);
  if (!destination || !fits(ring, firstFrame, frameCount) || formatFrameBytes > ring.frameBytes) {
    return;
  }
  if (!format.fIsMixable) {
    VelmorUSBAudioSampleConversion::copyFrames(ring.bytes + firstFrame * ring.frameBytes,
                                               ring.frameBytes, static_cast<UInt8*>(destination),
                                               formatFrameBytes, frameCount, formatFrameBytes);
  } else {
    VelmorUSBAudioSampleConversion::integerToFloat(ring.bytes, static_cast<float*>(destination),
                                                   firstFrame, frameCount, channels,
                                                   format.fBitWidth, ring.frameBytes);
  }
  // Zero frames must not get through: delayLeftChannel starts at frameCount - 1, which would wrap
  // to 4294967295.
  if (delayLeft && channels == 2 && frameCount > 0 &&
      VelmorUSBAudioSampleConversion::isConvertibleWidth(format.fBitWidth)) {
    delayLeftChannel(ring, destination, firstFrame, frameCount, format);
  }
}

void VelmorUSBAudioStreamConversion::delayLeftChannel(const Ring& ring, void* destination,
                                                      UInt32 firstFrame, UInt32 frameCount,
                                                      const IOAudioStreamFormat& format) {
  const UInt32 ringFrames = ring.size / ring.frameBytes;
  // Frame 0 follows the ring's last frame: with 4096 bytes and 8-byte frames, the frame before 0
  // is 511.
  const UInt32 before = firstFrame ? firstFrame - 1 : ringFrames - 1;
  const UInt8* previous = ring.bytes + before * ring.frameBytes;
  if (format.fIsMixable) {
    auto* frames = static_cast<float*>(destination);
    // Walks backwards so that each left sample is read before it is overwritten. Left samples 10,
    // 20, 30 after a previous 5 become 5, 10, 20; the right ones at f * 2 + 1 stay in place.
    for (UInt32 f = frameCount - 1; f > 0; --f) frames[f * 2] = frames[(f - 1) * 2];
    frames[0] = VelmorUSBAudioSampleConversion::decode(previous, format.fBitWidth);
    return;
  }
  // Not mixed: the left sample's bytes move as they are.
  const UInt32 sampleBytes = format.fBitWidth / 8;
  auto* frames = static_cast<UInt8*>(destination);
  for (UInt32 f = frameCount - 1; f > 0; --f) {
    std::memcpy(frames + f * 2 * sampleBytes, frames + (f - 1) * 2 * sampleBytes, sampleBytes);
  }
  std::memcpy(frames, previous, sampleBytes);
}

void VelmorUSBAudioStreamConversion::eraseExtension(
    const Ring& ring, UInt32 firstFrame, UInt32 frameCount,
    const VelmorUSBAudioOutputExtension& extension) {
  if (!fits(ring, firstFrame, frameCount)) return;
  extension.erase(ring.bytes, ring.size, firstFrame * ring.frameBytes,
                  frameCount * ring.frameBytes);
}
