/*
 * Converts between the family's float samples and the integer samples in the ring, for widths of
 * 8, 16, 24 and 32 bits. The public methods step to the first frame and pick a template by width.
 * The templates hand the whole block to the run converters when ring frames have no padding, and
 * otherwise go sample by sample. Ring frames may be wider than the format's, and writers fill the
 * surplus with zeros.
 */
#include "VelmorUSBAudioSampleConversion.h"

#include <cstring>

#include "VelmorUSBAudioSampleRuns.h"
#include "VelmorUSBAudioSampleValue.h"

namespace {

using namespace VelmorUSBAudioSampleValue;

// Writes frames to the ring, with the second channel one frame late when heldRight is given. Right
// samples a, b, c with h held go out as h, a, b, and c is held for the next call, so blocks must
// come in playing order for the delay to be seamless.
template <UInt32 kWidth>
void encodeFrames(const float* mix, UInt8* ring, UInt32 frameCount, UInt32 channels,
                  UInt32 ringFrameBytes, float* heldRight) {
  constexpr UInt32 kBytes = kWidth / 8;
  const UInt32 formatBytes = channels * kBytes;
  // The run converter takes samples strictly in order, so a delayed channel or padded frames need
  // the loop below.
  if (!heldRight && ringFrameBytes == formatBytes) {
    VelmorUSBAudioSampleRuns::encode(mix, ring, frameCount * channels, kWidth);
    return;
  }
  for (UInt32 f = 0; f < frameCount; ++f) {
    const float* in = mix + f * channels;
    UInt8* out = ring + f * ringFrameBytes;
    for (UInt32 c = 0; c < channels; ++c) {
      const bool delayed = heldRight && c == 1;
      // The first frame has no predecessor in this block, so its right sample comes from the
      // previous call.
      const float x = !delayed ? in[c] : f == 0 ? *heldRight : mix[(f - 1) * channels + 1];
      encodeSample<kWidth>(x, out + c * kBytes);
    }
    // Two 24-bit channels fill 6 bytes, so in a 12-byte ring frame bytes 6 to 11 are cleared and
    // the unused channels stay silent.
    if (ringFrameBytes > formatBytes)
      std::memset(out + formatBytes, 0, ringFrameBytes - formatBytes);
  }
  // An empty block keeps the held sample. Without the count test, frameCount - 1 would wrap around
  // to a huge index.
  if (heldRight && frameCount > 0) *heldRight = mix[(frameCount - 1) * channels + 1];
}

template <UInt32 kWidth>
void decodeFrames(const UInt8* ring, float* destination, UInt32 frameCount, UInt32 channels,
                  UInt32 ringFrameBytes) {
  constexpr UInt32 kBytes = kWidth / 8;
  // Frames without padding form one unbroken run of samples. Otherwise the loop skips the bytes
  // after the format's channels in each ring frame.
  if (ringFrameBytes == channels * kBytes) {
    VelmorUSBAudioSampleRuns::decode(ring, destination, frameCount * channels, kWidth);
    return;
  }
  for (UInt32 f = 0; f < frameCount; ++f) {
    for (UInt32 c = 0; c < channels; ++c) {
      destination[f * channels + c] = decodeSample<kWidth>(ring + f * ringFrameBytes + c * kBytes);
    }
  }
}

}  // namespace

// Callers can ask this first, because the conversions below report nothing for another width: they
// write no samples, and decode answers 0.
bool VelmorUSBAudioSampleConversion::isConvertibleWidth(UInt32 bitWidth) {
  return bitWidth == 8 || bitWidth == 16 || bitWidth == 24 || bitWidth == 32;
}

void VelmorUSBAudioSampleConversion::encode(float x, UInt32 bitWidth, UInt8* sample) {
  switch (bitWidth) {
    case 8:
      return encodeSample<8>(x, sample);
    case 16:
      return encodeSample<16>(x, sample);
    case 24:
      return encodeSample<24>(x, sample);
    case 32:
      return encodeSample<32>(x, sample);
    default:
      return;
  }
}

float VelmorUSBAudioSampleConversion::decode(const UInt8* sample, UInt32 bitWidth) {
  switch (bitWidth) {
    case 8:
      return decodeSample<8>(sample);
    case 16:
      return decodeSample<16>(sample);
    case 24:
      return decodeSample<24>(sample);
    case 32:
      return decodeSample<32>(sample);
    default:
      return 0.0f;
  }
}

void VelmorUSBAudioSampleConversion::floatToInteger(const float* mix, UInt8* ring,
                                                    UInt32 firstFrame, UInt32 frameCount,
                                                    UInt32 channels, UInt32 bitWidth,
                                                    UInt32 ringFrameBytes, float* heldRight) {
  // firstFrame moves both the mix and the ring, so the two buffers are indexed alike. The products
  // are formed as size_t.
  const float* in = mix + static_cast<size_t>(firstFrame) * channels;
  UInt8* out = ring + static_cast<size_t>(firstFrame) * ringFrameBytes;
  // The delay reads and writes channel 1 of a stereo pair, so other channel counts drop it and the
  // held sample stays unchanged.
  if (channels != 2) heldRight = nullptr;
  switch (bitWidth) {
    case 8:
      return encodeFrames<8>(in, out, frameCount, channels, ringFrameBytes, heldRight);
    case 16:
      return encodeFrames<16>(in, out, frameCount, channels, ringFrameBytes, heldRight);
    case 24:
      return encodeFrames<24>(in, out, frameCount, channels, ringFrameBytes, heldRight);
    case 32:
      return encodeFrames<32>(in, out, frameCount, channels, ringFrameBytes, heldRight);
    default:
      return;
  }
}

void VelmorUSBAudioSampleConversion::integerToFloat(const UInt8* ring, float* destination,
                                                    UInt32 firstFrame, UInt32 frameCount,
                                                    UInt32 channels, UInt32 bitWidth,
                                                    UInt32 ringFrameBytes) {
  // Here firstFrame moves the ring alone: the destination is filled from its own start.
  const UInt8* in = ring + static_cast<size_t>(firstFrame) * ringFrameBytes;
  switch (bitWidth) {
    case 8:
      return decodeFrames<8>(in, destination, frameCount, channels, ringFrameBytes);
    case 16:
      return decodeFrames<16>(in, destination, frameCount, channels, ringFrameBytes);
    case 24:
      return decodeFrames<24>(in, destination, frameCount, channels, ringFrameBytes);
    case 32:
      return decodeFrames<32>(in, destination, frameCount, channels, ringFrameBytes);
    default:
      return;
  }
}

// Copies frames without converting samples, between buffers whose frames may differ in size. Both
// frame sizes must be at least formatFrameBytes, and the buffers must not overlap, as memcpy
// requires.
void VelmorUSBAudioSampleConversion::copyFrames(const UInt8* source, UInt32 sourceFrameBytes,
                                                UInt8* destination, UInt32 destinationFrameBytes,
                                                UInt32 frameCount, UInt32 formatFrameBytes) {
  // One copy will do when neither side has padding. With 8-byte source frames and a 4-byte format,
  // the loop takes the first 4 bytes of every 8.
  if (sourceFrameBytes == formatFrameBytes && destinationFrameBytes == formatFrameBytes) {
    std::memcpy(destination, source, static_cast<size_t>(frameCount) * formatFrameBytes);
    return;
  }
  for (UInt32 f = 0; f < frameCount; ++f) {
    UInt8* out = destination + static_cast<size_t>(f) * destinationFrameBytes;
    std::memcpy(out, source + static_cast<size_t>(f) * sourceFrameBytes, formatFrameBytes);
    // Clearing the surplus keeps old bytes out of channels the format does not have.
    if (destinationFrameBytes > formatFrameBytes) {
      std::memset(out + formatFrameBytes, 0, destinationFrameBytes - formatFrameBytes);
    }
  }
}
