#pragma once
// The one audio engine of a VelmorUSBAudioDevice3, attached below it: it
// builds the isochronous streams from the descriptor model and the
// personality, chooses and changes formats and sample rates, starts and
// stops the streams in step with the USB frame clock, turns the input
// ring's wraps into time stamps in the shared status block, and publishes
// the offsets, latencies, channel names and identifier the audio server
// plug-in reads.

#include <IOKit/IOLocks.h>
#include <IOKit/IOService.h>
#include <IOKit/audio/IOAudioTypes.h>
#include <libkern/c++/OSArray.h>
#include <libkern/c++/OSDictionary.h>
#include <libkern/c++/OSString.h>

#include "VelmorUSBAudioOneShot.h"
#include "VelmorUSBAudioRingStamps.h"
#include "VelmorUSBAudioStreamControl.h"
#include "VelmorUSBAudioStreamCreationEngine.h"
#include "VelmorUSBAudioStreamEngine.h"

class VelmorUSBAudioDevice3;
class VelmorUSBAudioStreamInterface3;

class VelmorUSBAudioEngine3 : public IOService,
                              public VelmorUSBAudioStreamEngine,
                              public VelmorUSBAudioStreamCreationEngine,
                              protected VelmorUSBAudioRingStamps::Writer {
  OSDeclareDefaultStructors(VelmorUSBAudioEngine3)

 public:
  bool init() override;
  bool init(OSDictionary* dictionary) override;
  bool start(IOService* provider) override;

  virtual bool initHardware(IOService* provider);
  virtual IOReturn performAudioEngineStart();
  virtual IOReturn performAudioEngineStop();
  // Without a stream: every input, then every output stream. The format and
  // the rate may each be absent.
  IOReturn performFormatChange(VelmorUSBAudioStreamControl* stream,
                               const IOAudioStreamFormat* format,
                               const IOAudioSampleRate* rate) override;
  // A new string; the caller releases it.
  virtual OSString* getGlobalUniqueID();
  void takeTimeStamp(bool wrapped, UInt64 frame, UInt32 position, UInt32 units) override;
  virtual IOReturn startAudioEngineOneShot(UInt32 runMs, UInt32 holdMs);
  void stopAudioEngineOneShot() override;
  virtual IOReturn addAudioStream(VelmorUSBAudioStreamControl* stream);
  const IOAudioSampleRate* getSampleRate() override;
  void setSampleRate(const IOAudioSampleRate* rate) override;
  virtual VelmorUSBAudioStreamControl* createAudioStream(
      const IOUSBInterfaceDescriptor* interfaceDescriptor, UInt32 direction,
      UInt32 startingChannel);
  virtual IOReturn createAudioStreams(VelmorUSBAudioDevice3* device);
  virtual IOReturn audioEngineStartFunction();
  virtual IOReturn audioEngineStopFunction();

  IOReturn createAudioStreamsADCV2(VelmorUSBAudioDevice3* device);
  void eraseInputSampleBuffer();
  void eraseOutputSampleBuffer();
  IOReturn performSampleRateChange(UInt32 rate);
  bool isAvailableSampleRate(UInt32 rate);
  IOReturn limitAvailableFormats(UInt32 rate);

  // Offsets, latencies and channel names; the perform forms use the
  // current rate and do nothing without one.
  void updateSampleOffsets(UInt32 rate);
  void performUpdateSampleOffsets();
  void updateChannelNames() override;
  void performUpdateChannelNames();

  // Time stamps, from the input stream's completions.
  // False when the status block's lock word could not be had.
  bool takeTimeStampUSD(bool wrapped, UInt64 hostTime);
  void setDelayedTimeStamp(bool wrapped, UInt64 hostTime);
  void checkAndTakeDelayedTimeStamp() override;
  void calcurateAndUpdateReferenceSampleInterval(UInt64 frames, UInt32 ringFrames) override;
  UInt64 getAdjustInputSamples(UInt64 frame) override;
  IOReturn audioEngineOutputStartForVariPitch(UInt64 startFrame, SInt32 listIndex) override;

  // What stream creation asks of this engine.
  VelmorUSBAudioStreamControl* createStream(const IOUSBInterfaceDescriptor* interfaceDescriptor,
                                            bool isInput, UInt32 startingChannel) override;
  IOReturn addStream(VelmorUSBAudioStreamControl* stream) override;
  void releaseStream(VelmorUSBAudioStreamControl* stream) override;
  VelmorUSBAudioStreamControl* getStream(bool isInput, UInt32 index) override;
  void setInputAsynchronous(bool asynchronous) override { inputAsynchronous_ = asynchronous; }
  void addAvailableFormat(VelmorUSBAudioStreamControl* stream, const IOAudioStreamFormat& format,
                          const IOAudioSampleRate& rate) override;
  void clearAvailableFormats(VelmorUSBAudioStreamControl* stream) override;
  void setSavedFormat(VelmorUSBAudioStreamControl* stream,
                      const IOAudioStreamFormat& format) override;
  IOReturn setCurrentFormat(VelmorUSBAudioStreamControl* stream,
                            const IOAudioStreamFormat& format) override;

  VelmorUSBAudioStreamDevice* streamDevice() const override;
  UInt32 getFlags() const override { return __atomic_load_n(&flags_, __ATOMIC_SEQ_CST); }
  bool isOutputsFollowInput() const override { return outputsFollowInput_; }
  UInt32 getRingFrames() const { return ringFrames_; }
  UInt64 getReferenceRingInterval() const { return stamps_.getReferenceRingInterval(); }
  UInt64 getNanosPerSample() const { return stamps_.getNanosPerSample(); }
  OSArray* getInputStreams() const { return inputStreams_; }
  OSArray* getOutputStreams() const { return outputStreams_; }

 protected:
  void free() override;
  // The stamps' frame-clock time and the status block they go to.
  UInt64 calcTimeStamp(UInt64 frame, UInt32 position, UInt32 units) override;
  bool writeTimeStamp(bool wrapped, UInt64 hostTime) override {
    return takeTimeStampUSD(wrapped, hostTime);
  }

 private:
  VelmorUSBAudioDevice3* device() const;
  void terminateStreams();
  // A stream that fails leaves every stream as it was before the change.
  IOReturn changeStreamsFormat(VelmorUSBAudioStreamControl* stream,
                               const IOAudioStreamFormat* format, const IOAudioSampleRate* rate,
                               UInt32 ringFrames);
  struct StreamSetting {
    IOAudioStreamFormat format;
    UInt32 rate;
  };
  // Puts back, at the engine's ring size, each stream whose format or rate
  // differs from its setting before a change.
  void restoreStreams(const StreamSetting* settings, unsigned int count);
  // The format another stream takes for the rate under per-alternate-setting
  // formats; false when none was found.
  bool pickFormat(VelmorUSBAudioStreamControl* stream, UInt32 rate, bool sendRequests,
                  IOAudioStreamFormat* format);
  void clearStartState();
  void addChannelNames(OSArray* streams, bool isInput, OSDictionary* names);

  IOAudioSampleRate sampleRate_{0, 0};
  OSArray* inputStreams_ = nullptr;
  OSArray* outputStreams_ = nullptr;
  bool inputAsynchronous_ = true;
  // Time stamps.
  volatile UInt32 flags_ = 0;
  VelmorUSBAudioOneShot oneShot_;
  VelmorUSBAudioRingStamps stamps_;
  // Given to the streams while they are created; empty with short names.
  char description_[513] = {};
  bool outputsFollowInput_ = false;
  UInt32 ringFrames_ = 0;
};
