#pragma once
// What the front-end's isochronous transfers ask of its engine, kept apart
// from the engine so the family's own operations of the same names stay
// untouched: the device, the flag word, the rate, the outputs-follow-input
// start, the time stamps (the family's, at the USB frame clock's time of
// the input ring's wrap, smoothed and parked as the other front-end's) and
// the shared counters.

#include <IOKit/IOReturn.h>

#include "VelmorUSBAudioRingStamps.h"
#include "VelmorUSBAudioStreamEngine.h"

class VelmorUSBAudioEngine2;

class VelmorUSBAudioEngine2Hooks : public VelmorUSBAudioStreamEngine,
                                   private VelmorUSBAudioRingStamps::Writer {
 public:
  explicit VelmorUSBAudioEngine2Hooks(VelmorUSBAudioEngine2* engine) : engine_(engine) {}

  // The time-stamp lock; false when it cannot be had.
  bool init() { return stamps_.init(); }
  void free() { stamps_.free(); }

  VelmorUSBAudioStreamDevice* streamDevice() const override;
  UInt32 getFlags() const override { return __atomic_load_n(&flags_, __ATOMIC_SEQ_CST); }
  void setStopping(bool stopping);
  // No time stamps while it is set.
  void setOneShotRunning(bool running);
  // Counters and stamps cleared and the stop flag dropped.
  void resetForStart();
  bool isOutputsFollowInput() const override;
  const IOAudioSampleRate* getSampleRate() override;
  void setSampleRate(const IOAudioSampleRate* rate) override;
  // The change of the family's stream around the transfers.
  IOReturn performFormatChange(VelmorUSBAudioStreamControl* stream,
                               const IOAudioStreamFormat* format,
                               const IOAudioSampleRate* rate) override;
  void stopAudioEngineOneShot() override;
  void takeTimeStamp(bool wrapped, UInt64 frame, UInt32 position, UInt32 units) override;
  void checkAndTakeDelayedTimeStamp() override;
  void calcurateAndUpdateReferenceSampleInterval(UInt64 frames, UInt32 ringFrames) override;
  UInt64 getAdjustInputSamples(UInt64 frame) override;
  IOReturn audioEngineOutputStartForVariPitch(UInt64 startFrame, SInt32 listIndex) override;
  UInt64 getReferenceRingInterval() const { return stamps_.getReferenceRingInterval(); }

 private:
  UInt64 calcTimeStamp(UInt64 frame, UInt32 position, UInt32 units) override;
  // Into the family's stamp, whose loop count a wrap advances.
  bool writeTimeStamp(bool wrapped, UInt64 hostTime) override;

  VelmorUSBAudioEngine2* engine_;
  volatile UInt32 flags_ = 0;
  VelmorUSBAudioRingStamps stamps_;
};
