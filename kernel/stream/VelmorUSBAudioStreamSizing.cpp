/*
 * Arithmetic for isochronous transfers: it compares formats and rates, sizes transactions and
 * lists, and plans how many samples each record carries. The functions keep no state of their own.
 * Both planners spread a division's remainder through an accumulator the caller owns, so
 * planNominal carries fractions from one call to the next.
 */
#include "VelmorUSBAudioStreamSizing.h"

#include <IOKit/usb/USB.h>

namespace VelmorUSBAudioStreamSizing {

bool sameFormat(const IOAudioStreamFormat& a, const IOAudioStreamFormat& b) {
  return a.fNumChannels == b.fNumChannels && a.fSampleFormat == b.fSampleFormat &&
         a.fNumericRepresentation == b.fNumericRepresentation && a.fBitDepth == b.fBitDepth &&
         a.fBitWidth == b.fBitWidth && a.fAlignment == b.fAlignment &&
         a.fByteOrder == b.fByteOrder && a.fIsMixable == b.fIsMixable;
}

namespace {

constexpr UInt32 kEnvelopeHead = 8;
constexpr UInt32 kEnvelope = 12;

UInt32 smaller(UInt32 a, UInt32 b) {
  return a < b ? a : b;
}

}  // namespace

UInt32 transactionCapacity(UInt16 maxPacketSize, UInt16 bytesPerInterval, UInt8 speed) {
  if (speed == kUSBHostConnectionSpeedSuper && bytesPerInterval) return bytesPerInterval;
  // Bits 11 and 12 count the extra transactions at high speed: 0x1400 gives 2 extra of 1024 bytes,
  // so 3072.
  const UInt32 additional = (maxPacketSize >> 11) & 0x3;
  if (speed == kUSBHostConnectionSpeedHigh && additional) {
    return (additional + 1) * (maxPacketSize & 0x7FFu);
  }
  return maxPacketSize;
}

UInt8 lowestValidAlternateSetting(UInt8 bitmap, UInt32 count) {
  // Bit 0 is skipped because 0 is the result when no setting is found.
  for (UInt32 n = 1; n < count && n < 8; ++n) {
    if (bitmap & (1u << n)) return static_cast<UInt8>(n);
  }
  return 0;
}

bool ratesAdmit(UInt32 minimumWhole, UInt32 maximumWhole, UInt32 maximumFraction, UInt32 whole,
                UInt32 fraction) {
  if (whole == 0) return true;
  if (whole < minimumWhole || whole > maximumWhole) return false;
  return whole != maximumWhole || fraction <= maximumFraction;
}

UInt32 inputPacketLength(UInt32 completeCount, bool envelope, UInt32 slotSize, UInt32 ringSize) {
  UInt32 length = completeCount & 0xFFFF;
  if (envelope && length > kEnvelope) length -= kEnvelope;
  const UInt32 head = envelope ? kEnvelopeHead : 0;
  // A slot no larger than the head yields 0, as the unsigned subtraction would otherwise wrap to a
  // huge length.
  return smaller(smaller(length, slotSize > head ? slotSize - head : 0), ringSize);
}

UInt32 thresholdSamples(UInt32 rate) {
  return 2 * (rate / 1000) + (rate % 1000 ? 1 : 0);
}

UInt32 maxSamplesPerList(UInt32 rate, UInt32 framesPerList, UInt32 recordsPerList, bool byEntries) {
  const UInt32 nominal = framesPerList * rate / 1000;
  return nominal + (byEntries ? recordsPerList : 1);
}

void planNominal(UInt32 rate, UInt32 transactionsPerFrame, UInt32 frames, UInt32* accumulator,
                 SInt32* remainingAdjust, UInt32* samples) {
  const UInt32 per = transactionsPerFrame * 1000;
  const UInt32 q = rate / per;
  const UInt32 r = rate % per;
  for (UInt32 f = 0; f < frames; ++f) {
    for (UInt32 t = 0; t < transactionsPerFrame; ++t) {
      *accumulator += r;
      UInt32 count = q;
      // At 44100 with one transaction per frame, q is 44 and r is 100, so from a zero accumulator
      // nine records get 44 and the tenth 45.
      if (*accumulator >= per) {
        *accumulator -= per;
        ++count;
      }
      // An adjustment moves at most one sample per frame; any rest stays in remainingAdjust for
      // the next call.
      if (t == 0 && *remainingAdjust > 0) {
        ++count;
        --*remainingAdjust;
      } else if (t == 0 && *remainingAdjust < 0) {
        if (count) --count;
        ++*remainingAdjust;
      }
      samples[f * transactionsPerFrame + t] = count;
    }
  }
}

// Needs records above 0. With n 10, records 4 and a zero accumulator the plan is 2, 3, 2, 3, which
// sums to n and leaves the accumulator at zero.
void planFromInput(UInt32 n, UInt32 records, UInt32* accumulator, UInt32* samples) {
  const UInt32 q = n / records;
  const UInt32 r = n % records;
  for (UInt32 k = 0; k < records; ++k) {
    *accumulator += r;
    UInt32 count = q;
    if (*accumulator >= records) {
      *accumulator -= records;
      ++count;
    }
    samples[k] = count;
  }
}

}  // namespace VelmorUSBAudioStreamSizing
