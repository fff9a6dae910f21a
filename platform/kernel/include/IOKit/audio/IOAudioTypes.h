#pragma once
// The audio family's stream format record and sample-rate pair.

#include <libkern/OSTypes.h>

struct IOAudioStreamFormat {
  UInt32 fNumChannels;
  UInt32 fSampleFormat;
  UInt32 fNumericRepresentation;
  UInt8 fBitDepth;
  UInt8 fBitWidth;
  UInt8 fAlignment;
  UInt8 fByteOrder;
  UInt8 fIsMixable;
  UInt32 fDriverTag;
};

struct IOAudioSampleRate {
  UInt32 whole;
  UInt32 fraction;
};

enum : UInt32 {
  kIOAudioStreamSampleFormatLinearPCM = 0x6C70636D,           // 'lpcm'
  kIOAudioStreamNumericRepresentationSignedInt = 0x73696E74,  // 'sint'
};

enum : UInt8 {
  kIOAudioStreamAlignmentHighByte = 0,
  kIOAudioStreamAlignmentLowByte = 1,
  kIOAudioStreamByteOrderBigEndian = 0,
  kIOAudioStreamByteOrderLittleEndian = 1,
};
