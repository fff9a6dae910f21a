/*
 * Plain records and fixed numeric codes through which streams, engines, devices and controls
 * describe themselves. The records have no constructors, so a local one holds indeterminate values
 * unless initialised.
 */
#pragma once
// The audio family's stream format records, sample-rate pair and the codes
// of its engine states, power states and controls.

#include <libkern/OSTypes.h>

// Value-initialising with {} gives zeros, which read as high-byte alignment and big-endian order,
// not as unset.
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

// Four ASCII characters packed with the first in the top byte: l, p, c, m are 6C, 70, 63, 6D,
// giving 0x6C70636D.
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

struct IOAudioStreamFormatExtension {
  UInt8 fVersion;
  UInt32 fFlags;
  UInt32 fFramesPerPacket;
  UInt32 fBytesPerPacket;
};

enum IOAudioStreamDirection : UInt32 {
  kIOAudioStreamDirectionOutput = 0,
  kIOAudioStreamDirectionInput = 1,
};

enum IOAudioEngineState : UInt32 {
  kIOAudioEngineStopped = 0,
  kIOAudioEngineRunning = 1,
  kIOAudioEnginePaused = 2,
  kIOAudioEngineResumed = 3,
};

// The numbers match the ordinals given to setPowerState, so renumbering them would change which
// state a request selects.
enum IOAudioDevicePowerState : UInt32 {
  kIOAudioDeviceSleep = 0,
  kIOAudioDeviceIdle = 1,
  kIOAudioDeviceActive = 2,
};

enum : UInt32 {
  kIOAudioDeviceTransportTypeUSB = 0x75736220,             // 'usb '
  kIOAudioSelectorControlSubTypeClockSource = 0x636C636B,  // 'clck'
  kIOAudioControlUsageInput = 0x696E7074,                  // 'inpt'
  kIOAudioControlTypeSelector = 0x736C6374,                // 'slct'
};
