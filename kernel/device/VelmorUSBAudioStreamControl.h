#pragma once
// What the engine asks of its isochronous streams: set-up from an
// AudioStreaming interface, formats and rates, and starting and stopping
// the transfers. A stream is a service attached below the engine that also
// answers this interface; the engine finds it with OSDynamicCast.

#include <IOKit/IOService.h>
#include <IOKit/audio/IOAudioTypes.h>
#include <IOKit/usb/USB.h>
#include <libkern/c++/OSDictionary.h>

class VelmorUSBAudioStreamEngine;

class VelmorUSBAudioStreamControl {
 public:
  virtual IOService* streamService() = 0;
  virtual bool initWithAudioEngine(VelmorUSBAudioStreamEngine* engine,
                                   const IOUSBInterfaceDescriptor* interfaceDescriptor,
                                   UInt32 direction, UInt32 startChannel, const char* name,
                                   OSDictionary* properties) = 0;
  // 1 input, 0 output.
  virtual UInt32 getDirection() = 0;
  virtual const IOAudioStreamFormat* getFormat() = 0;
  // A dictionary of the format's IOAudioStream keys; a new one when given
  // none. Null for a null format.
  virtual OSDictionary* createDictionaryFromFormat(const IOAudioStreamFormat* format,
                                                   OSDictionary* dictionary) = 0;
  virtual void addAvailableFormat(const IOAudioStreamFormat* format,
                                  const IOAudioSampleRate* minimumRate,
                                  const IOAudioSampleRate* maximumRate) = 0;
  virtual void clearAvailableFormats() = 0;
  virtual IOReturn setFormat(const IOAudioStreamFormat* format, OSDictionary* dictionary,
                             bool callDriver) = 0;
  virtual IOReturn setFormat(const IOAudioStreamFormat* format, bool callDriver) = 0;
  // The format a stream keeps with per-alternate-setting formats.
  virtual void setSavedFormat(const IOAudioStreamFormat* format) = 0;
  virtual UInt8 getInterfaceNumber() const = 0;
  virtual void setInterfaceNumber(UInt8 interfaceNumber) = 0;
  virtual void setAlternateSetting(UInt8 alternateSetting) = 0;
  virtual bool isValidAlternateSetting(UInt8 alternateSetting) = 0;
  virtual IOReturn getValidAlternateSetting(UInt8* alternateSetting) = 0;
  virtual IOReturn performFormatChange(const IOAudioStreamFormat* format,
                                       const IOAudioSampleRate* rate, UInt32 ringFrames) = 0;
  virtual IOReturn setCurrentAlternateInterface() = 0;
  virtual IOReturn setRootAlternateInterface() = 0;
  virtual IOReturn allocatePipe() = 0;
  virtual void freePipe() = 0;
  virtual void eraseSampleBuffer() = 0;
  virtual void prepareIsochronousStream(bool inputAsynchronous) = 0;
  // Queues one transfer list; listIndex becomes the next one, or -1 when
  // the lists prepared ahead are all queued.
  virtual IOReturn startIsochronousStream(SInt32* listIndex, UInt64 frameNumber) = 0;
  // Output streams: the start adjustment in samples.
  virtual void setAdjustStartSamples(SInt32 samples) = 0;
  // Input streams in the outputs-follow-input mode: one output list per
  // framesPerStart input frames, lists of them in all.
  virtual void setOutputStart(UInt32 framesPerStart, UInt32 lists) = 0;
  // Input streams: sample frames delivered after frameNumber by the lists
  // that completed, and by frameNumber by those that did not yet.
  virtual UInt64 getProcessedSamples(UInt64 frameNumber) = 0;
  virtual UInt64 getUnprocessedSamples(UInt64 frameNumber) = 0;
  // The rate the stream's interface was last set to.
  virtual UInt32 getCurrentRate() const = 0;

 protected:
  ~VelmorUSBAudioStreamControl() = default;
};
