#pragma once
// What the isochronous streams ask of their engine, whichever front-end it
// belongs to: its device, stop flag, rate and format changes, the one-shot
// start, the time stamps the input's wraps give, the output start the
// input drives, and the sample counters both directions share.

#include <IOKit/IOReturn.h>
#include <IOKit/audio/IOAudioTypes.h>
#include <libkern/c++/OSDictionary.h>

class VelmorUSBAudioStreamControl;
class VelmorUSBAudioStreamDevice;

// Flag word bits.
enum : UInt32 {
  kVelmorEngineStopping = 0x1,
  kVelmorEngineOneShotRunning = 0x2,
  kVelmorEngineStampParked = 0x4,
};

class VelmorUSBAudioStreamEngine {
 public:
  // The rate under the IOAudioSampleRate keys; a new dictionary when given none.
  static OSDictionary* createDictionaryFromSampleRate(const IOAudioSampleRate* rate,
                                                      OSDictionary* dictionary);
  // 0.4 s of audio in frames.
  static UInt32 calcNumOfSamplesInBuffer(UInt32 rate) { return rate / 100 * 40; }

  // Null when the engine is not attached to a device.
  virtual VelmorUSBAudioStreamDevice* streamDevice() const = 0;
  virtual UInt32 getFlags() const = 0;
  virtual bool isOutputsFollowInput() const = 0;
  virtual const IOAudioSampleRate* getSampleRate() = 0;
  virtual void setSampleRate(const IOAudioSampleRate* rate) = 0;
  // The pair back from such a dictionary, missing entries as 0. Without a
  // pair to fill, a new one from IOMalloc that the caller frees with IOFree.
  virtual IOAudioSampleRate* createSampleRateFromDictionary(const OSDictionary* dictionary,
                                                            IOAudioSampleRate* rate);
  virtual IOReturn performFormatChange(VelmorUSBAudioStreamControl* stream,
                                       const IOAudioStreamFormat* format,
                                       const IOAudioSampleRate* rate) = 0;
  virtual void stopAudioEngineOneShot() = 0;
  // Called by the input stream when its ring wraps (and once after a start).
  virtual void takeTimeStamp(bool wrapped, UInt64 frame, UInt32 position, UInt32 units) = 0;
  virtual void checkAndTakeDelayedTimeStamp() = 0;
  virtual void calcurateAndUpdateReferenceSampleInterval(UInt64 frames, UInt32 ringFrames) = 0;
  virtual UInt64 getAdjustInputSamples(UInt64 frame) = 0;
  virtual IOReturn audioEngineOutputStartForVariPitch(UInt64 startFrame, SInt32 listIndex) = 0;

  // The input samples counted, as far as the first input stream had come
  // by frame: its processed samples off when its last completion is later,
  // its unprocessed ones on when earlier.
  UInt64 adjustedInputSamples(VelmorUSBAudioStreamControl* firstInput, UInt64 frame) const;

  // Each is written by one completion context and read by the other
  // without a lock.
  volatile UInt64 lastInputFrame_ = 0;
  volatile UInt64 inputSamples_ = 0;
  volatile UInt64 outputSamplesPrepared_ = 0;
  volatile UInt64 outputSamplesCompleted_ = 0;

 protected:
  ~VelmorUSBAudioStreamEngine() = default;
};
