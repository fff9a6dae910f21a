#pragma once
// The audio family front-end's device: "RecoveryFlags" and the personality's
// rates, the error word the streams raise, the recovery on the 8th service
// tick after a stream error, and its one engine.

#include <IOKit/audio/IOAudioDevice.h>
#include <libkern/c++/OSArray.h>

class VelmorUSBAudioEngine2;

class VelmorUSBAudioDevice2 : public IOAudioDevice {
  OSDeclareDefaultStructors(VelmorUSBAudioDevice2)

 public:
  bool init(OSDictionary* dictionary) override;
  using IOAudioDevice::init;

  UInt32 getRecoveryFlags() const { return m_recoveryFlags; }
  // The personality's "SampleRates"; null without one.
  OSArray* getSampleRateArray() const;
  VelmorUSBAudioEngine2* getCurrentAudioEngine() const;
  void eraseInputSampleBuffer();
  void eraseOutputSampleBuffer();

  // Bit 0: a stream reported an error. Sets it; true when it was clear.
  bool raiseStreamError() { return !(__atomic_fetch_or(&m_errorWord, 1, __ATOMIC_SEQ_CST) & 1); }
  bool hasStreamError() const { return __atomic_load_n(&m_errorWord, __ATOMIC_SEQ_CST) & 1; }
  // Every service tick: on the 8th a raised error is cleared and the engine
  // paused, reconfigured, muted for 2000 ms and resumed.
  virtual IOReturn errorCheckTimerFired();

 private:
  UInt32 m_errorCheckTicks = 0;
  volatile UInt64 m_errorWord = 0;
  UInt32 m_recoveryFlags = 0;
};
