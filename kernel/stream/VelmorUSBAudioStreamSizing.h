#pragma once
// The streams' arithmetic that needs no service around it: transaction
// capacities, the valid alternate setting of a bitmap, rate ranges, input
// packet lengths and the per-record sizes of an output list.

#include <IOKit/audio/IOAudioTypes.h>
#include <libkern/OSTypes.h>

namespace VelmorUSBAudioStreamSizing {

// Whether two formats describe the same samples; the driver tag aside.
bool sameFormat(const IOAudioStreamFormat& a, const IOAudioStreamFormat& b);

// The bytes one transaction carries: wMaxPacketSize, times its additional
// transactions at high speed, or the companion's bytes per interval at
// SuperSpeed when it has one.
UInt32 transactionCapacity(UInt16 maxPacketSize, UInt16 bytesPerInterval, UInt8 speed);

// The lowest alternate setting n >= 1 below count whose bit is set; 0 for none.
UInt8 lowestValidAlternateSetting(UInt8 bitmap, UInt32 count);

// Whether a record's rates admit the rate: a whole part of 0 always does;
// the maximum's fraction counts only at the maximum's whole part.
bool ratesAdmit(UInt32 minimumWhole, UInt32 maximumWhole, UInt32 maximumFraction, UInt32 whole,
                UInt32 fraction);

// The audio bytes of an input packet: its complete count (16 bits), less the
// 12-byte envelope of a longer one, never more than the slot holds after the
// envelope's head nor more than the ring.
UInt32 inputPacketLength(UInt32 completeCount, bool envelope, UInt32 slotSize, UInt32 ringSize);

// The drift an output may show against its input, in sample frames.
UInt32 thresholdSamples(UInt32 rate);

// The most sample frames an output list of framesPerList frames may carry.
UInt32 maxSamplesPerList(UInt32 rate, UInt32 framesPerList, UInt32 recordsPerList, bool byEntries);

// Sample frames per record from the nominal rate: frames x transactions
// records; the remainder carries over in accumulator, and while
// remainingAdjust is not 0 the first record of each frame carries one more
// (or one fewer) and it steps towards 0.
void planNominal(UInt32 rate, UInt32 transactionsPerFrame, UInt32 frames, UInt32* accumulator,
                 SInt32* remainingAdjust, UInt32* samples);

// Sample frames per record when n of them are to go into records records.
void planFromInput(UInt32 n, UInt32 records, UInt32* accumulator, UInt32* samples);

}  // namespace VelmorUSBAudioStreamSizing
