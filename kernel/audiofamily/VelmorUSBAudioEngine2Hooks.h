#pragma once
// What the front-end's isochronous transfers ask of its engine, kept apart
// from the engine so the family's own operations of the same names stay
// untouched: the device, the stop flag, the rate, the time stamps (the
// family's, at the USB frame clock's time of the input ring's wrap) and
// the shared counters.

#include <IOKit/IOReturn.h>

#include "VelmorUSBAudioStreamEngine.h"

class VelmorUSBAudioEngine2;

class VelmorUSBAudioEngine2Hooks : public VelmorUSBAudioStreamEngine {
 public:
  explicit VelmorUSBAudioEngine2Hooks(VelmorUSBAudioEngine2* engine) : m_engine(engine) {}

  VelmorUSBAudioStreamDevice* streamDevice() const override;
  UInt32 getFlags() const override { return __atomic_load_n(&m_flags, __ATOMIC_SEQ_CST); }
  void setStopping(bool stopping);
  // Counters cleared and the stop flag dropped.
  void resetForStart();
  // The outputs always follow the nominal rate in this front-end.
  bool isOutputsFollowInput() const override { return false; }
  const IOAudioSampleRate* getSampleRate() override;
  void setSampleRate(const IOAudioSampleRate* rate) override;
  // Formats reach the transfers through the family's streams, never here.
  IOReturn performFormatChange(VelmorUSBAudioStreamControl*, const IOAudioStreamFormat*,
                               const IOAudioSampleRate*) override {
    return kIOReturnUnsupported;
  }
  void stopAudioEngineOneShot() override;
  void takeTimeStamp(bool wrapped, UInt64 frame, UInt32 position, UInt32 units) override;
  void checkAndTakeDelayedTimeStamp() override {}
  void calcurateAndUpdateReferenceSampleInterval(UInt64, UInt32) override {}
  UInt64 getAdjustInputSamples(UInt64) override {
    return __atomic_load_n(&m_inputSamples, __ATOMIC_SEQ_CST);
  }
  IOReturn audioEngineOutputStartForVariPitch(UInt64, SInt32) override {
    return kIOReturnUnsupported;
  }

 private:
  VelmorUSBAudioEngine2* m_engine;
  UInt32 m_flags = 0;
};
