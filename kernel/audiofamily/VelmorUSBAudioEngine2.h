#pragma once
// The audio family front-end's engine: it converts between the family's
// float mix buffers and the device's integer rings, erases played output in
// the ring's extension too, answers the family's position from the first
// output stream, and stays silent while its mute timer runs.

#include <IOKit/IOLocks.h>
#include <IOKit/audio/IOAudioEngine.h>
#include <IOKit/usb/USB.h>

#include "TimeOutChecker.h"
#include "VelmorUSBAudioEngine2Hooks.h"
#include "VelmorUSBAudioOneShot.h"

class VelmorUSBAudioDevice2;
class VelmorUSBAudioOutputStream;
class VelmorUSBAudioStream2;
class VelmorUSBAudioStreamControl;

class VelmorUSBAudioEngine2 : public IOAudioEngine {
  OSDeclareDefaultStructors(VelmorUSBAudioEngine2)

 public:
  // Only on the front-end's device: the description, the outputs-follow-
  // input mode, the locks and the streams.
  bool initHardware(IOService* provider) override;
  // The first output stream's current sample frame; 0 without one.
  UInt32 getCurrentSampleFrame() override;
  // The family validated the format; the streams' transfers take it with a
  // ring of 0.4 s at the rate. With a new rate every stream changes.
  IOReturn performFormatChange(IOAudioStream* audioStream, const IOAudioStreamFormat* newFormat,
                               const IOAudioSampleRate* newSampleRate) override;
  // A new input or output stream on the AudioStreaming interface, with its
  // transfers initialised.
  virtual VelmorUSBAudioStream2* createAudioStream(
      const IOUSBInterfaceDescriptor* interfaceDescriptor, IOAudioStreamDirection direction,
      UInt32 startingChannel);
  IOReturn performAudioEngineStart() override;
  IOReturn performAudioEngineStop() override;
  virtual IOReturn audioEngineStartFunction();
  virtual IOReturn audioEngineStopFunction();
  // The streams run runMs (80 ms more when the outputs follow the input)
  // and then stay stopped holdMs, muted throughout; a running engine is
  // stopped first and started again after, so its clients keep it.
  virtual IOReturn startAudioEngineOneShot(UInt32 runMs, UInt32 holdMs);
  // A stream error ends the one-shot's waits.
  virtual void stopAudioEngineOneShot();
  IOReturn clipOutputSamples(const void* mixBuf, void* sampleBuf, UInt32 firstSampleFrame,
                             UInt32 numSampleFrames, const IOAudioStreamFormat* streamFormat,
                             IOAudioStream* audioStream) override;
  IOReturn convertInputSamples(const void* sampleBuf, void* destBuf, UInt32 firstSampleFrame,
                               UInt32 numSampleFrames, const IOAudioStreamFormat* streamFormat,
                               IOAudioStream* audioStream) override;
  UInt32 eraseOutputSamples(const void* mixBuf, void* sampleBuf, UInt32 firstSampleFrame,
                            UInt32 numSampleFrames, const IOAudioStreamFormat* streamFormat,
                            IOAudioStream* audioStream) override;

  // Until it expires the conversions leave the buffers alone.
  void setMuteTimeoutMS(UInt32 ms) { muteTimer_.setTimeoutMS(ms); }
  bool isMuted() { return !muteTimer_.isTimeout(); }
  void eraseInputSampleBuffer();
  void eraseOutputSampleBuffer();
  // Nothing for the current rate; otherwise the first output stream's
  // format is set again at the rate, then the engine takes the rate.
  IOReturn performSampleRateChange(UInt32 rate);
  // The device's channel names read again and published, with a rate.
  void updateChannelNames();
  // The first input stream's format set again at the engine's rate when
  // the channels the device names differ from it; then the names again.
  void performUpdateChannelNames();
  // A rate of "SampleRates" that an alternate setting of at least two
  // channels, of format type 1 and of a listed bit resolution supports.
  bool isAvailableSampleRate(UInt32 rate);
  // Every stream offers again the formats of its own interface's qualifying
  // alternate settings; with "RecoveryFlags" 0x100 only at rate.
  IOReturn limitAvailableFormats(UInt32 rate);
  bool isOutputsFollowInput() const { return outputsFollowInput_; }
  // What the streams' isochronous transfers see of this engine.
  VelmorUSBAudioEngine2Hooks* streamHooks() { return &streamHooks_; }
  // The streams from the descriptor model and the personality, by the
  // configuration's Audio Class version.
  virtual IOReturn createAudioStreams(VelmorUSBAudioDevice2* device);
  IOReturn createAudioStreamsADCV2(VelmorUSBAudioDevice2* device);
  // Whether the input stream's endpoint is asynchronous, handed to the
  // streams at start.
  void setInputAsynchronous(bool asynchronous) { inputAsynchronous_ = asynchronous; }
  // The family's safety offsets and latencies for the rate.
  void updateSampleOffsets(UInt32 rate);
  // On an Audio Class 2.0 device with formats per alternate setting: the
  // format with the channels the device names for the stream, when fewer.
  IOAudioStreamFormat withVirtualChannels(VelmorUSBAudioStream2* stream,
                                          const IOAudioStreamFormat& format);
  // The family's stream around the transfers; null when none is.
  VelmorUSBAudioStream2* streamOfTransfers(const VelmorUSBAudioStreamControl* transfers) const;
  VelmorUSBAudioStreamControl* firstInputTransfers() const;
  // From the input stream when the outputs follow it: list listIndex
  // queued on every output stream, the first at startFrame.
  IOReturn audioEngineOutputStartForVariPitch(UInt64 startFrame, SInt32 listIndex);

 protected:
  void free() override;

 private:
  VelmorUSBAudioDevice2* device() const;
  // The transfers of the streams of a direction; a new array.
  OSArray* copyTransfers(IOAudioStreamDirection direction) const;
  // Every stream, inputs first: audioStream takes format at rate; the
  // others newRate, and a format picked for them where the flags ask.
  IOReturn changeStreamsFormat(VelmorUSBAudioStream2* audioStream,
                               const IOAudioStreamFormat* format, const IOAudioSampleRate* newRate,
                               const IOAudioSampleRate& rate, UInt32 ringFrames);
  // The format another stream follows a change of given with. With
  // "RecoveryFlags" 0x800 and no new rate: its alternate setting's (the
  // valid one with 0x20) with given's mixable flag. With 0x20 on Audio
  // Class 2.0: the valid setting's where the clock has the rate (set there
  // first for a new rate). False when none is picked.
  bool pickFormat(VelmorUSBAudioStream2* stream, const IOAudioStreamFormat& given, UInt32 rate,
                  bool newRate, IOAudioStreamFormat* picked);
  // Audio Class 1.0 with 0x20: the first setting of the stream's interface
  // that has the rate and that the stream can select; for a new rate each
  // such setting's endpoint is told it first, and one that refuses it is
  // passed over.
  bool pickAudioClass1Setting(VelmorUSBAudioStream2* stream, UInt32 rate, bool newRate,
                              UInt8* alternate);
  VelmorUSBAudioOutputStream* firstOutputStream() const;
  void eraseStreams(IOAudioStreamDirection direction);

  TimeOutChecker muteTimer_;
  bool outputsFollowInput_ = false;
  VelmorUSBAudioOneShot oneShot_;
  VelmorUSBAudioEngine2Hooks streamHooks_{this};
  bool inputAsynchronous_ = true;
};
