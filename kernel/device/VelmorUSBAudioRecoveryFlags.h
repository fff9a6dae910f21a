#pragma once
// The "RecoveryFlags" personality bits: per-model behaviours of the driver,
// read once at device start. Every place that acts on a bit names it here.

#include <libkern/OSTypes.h>

enum : UInt32 {
  // The output completion checks its drift against the input.
  kRecoveryOutputDriftCheck = 0x1,
  // One-shot start after wake; a stream error ends a running one-shot.
  kRecoveryOneShotAfterWake = 0x2,
  // No "IOAudioDeviceTransportType".
  kRecoveryNoTransportType = 0x4,
  // Clock-source names and index are read and published; the outputs
  // follow the input.
  kRecoveryClockSources = 0x8,
  // Channel names are read and published.
  kRecoveryChannelNames = 0x10,
  // Formats are chosen per alternate setting the stream can select, with a
  // default format, instead of listed per rate.
  kRecoveryFormatPerAlternateSetting = 0x20,
  // With kRecoveryDeviceRate: the device's rate and clock are polled.
  kRecoveryPollDeviceStatus = 0x40,
  // The device's current rate is the starting rate (Audio Class 1.0).
  kRecoveryDeviceRate = 0x80,
  // Only formats at the device's current rate are offered (Audio Class 1.0).
  kRecoveryDeviceRateOnly = 0x100,
  // Short device name; no engine or stream descriptions.
  kRecoveryShortNames = 0x200,
  // Substitute lengths for input packets that came short or long.
  kRecoverySubstituteLengths = 0x400,
  // Input packets carry a 12-byte envelope; the outputs follow the input.
  kRecoveryInputEnvelope = 0x800,
  // The status interrupt is used; a selected clock source is not read back.
  kRecoveryStatusInterrupt = 0x1000,
  // Control values may be set while the hardware runs.
  kRecoveryControlWhileRunning = 0x2000,
  // The device's latency table is added to non-zero personality latencies.
  kRecoveryDeviceLatency = 0x4000,
  // The output's maximum samples per list grow by the number of entries.
  kRecoveryMaxSamplesByEntries = 0x10000,
};
