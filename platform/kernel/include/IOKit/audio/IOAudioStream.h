#pragma once
// One direction's stream of an audio engine: the formats it offers with their
// rate ranges, the current format, the sample buffer the driver fills or
// drains and, for output, the float mix buffer clients mix into.

#include <IOKit/IOService.h>
#include <IOKit/audio/IOAudioTypes.h>
#include <libkern/c++/OSArray.h>
#include <libkern/c++/OSDictionary.h>

class IOAudioEngine;

class IOAudioStream : public IOService {
  OSDeclareDefaultStructors(IOAudioStream)

 public:
  struct AvailableFormat {
    IOAudioStreamFormat format;
    IOAudioSampleRate minimum;
    IOAudioSampleRate maximum;
  };

  virtual bool initWithAudioEngine(IOAudioEngine* engine, IOAudioStreamDirection direction,
                                   UInt32 startChannelID, const char* streamDescription = nullptr,
                                   OSDictionary* properties = nullptr);

  virtual void addAvailableFormat(const IOAudioStreamFormat* format,
                                  const IOAudioSampleRate* minRate,
                                  const IOAudioSampleRate* maxRate);
  virtual void clearAvailableFormats();
  UInt32 getNumAvailableFormats() const { return formatCount_; }
  const AvailableFormat* getAvailableFormat(UInt32 index) const;

  // Takes a format that one of the available formats matches (channels,
  // representation, depth, width, alignment, order, mixability and, when the
  // dictionary carries a rate, the rate range) with that format's driver
  // tag; with callDriver the engine's performFormatChange must accept it.
  virtual IOReturn setFormat(const IOAudioStreamFormat* format,
                             const IOAudioStreamFormatExtension* formatExtension,
                             OSDictionary* formatDict, bool callDriver = true);
  IOReturn setFormat(const IOAudioStreamFormat* format, bool callDriver = true);
  const IOAudioStreamFormat* getFormat() const { return &format_; }
  const IOAudioStreamFormatExtension* getFormatExtension() const { return &formatExtension_; }
  static OSDictionary* createDictionaryFromFormat(const IOAudioStreamFormat* format,
                                                  const IOAudioStreamFormatExtension* extension,
                                                  OSDictionary* dictionary = nullptr);

  virtual void setSampleBuffer(void* buffer, UInt32 size);
  void* getSampleBuffer() const { return sampleBuffer_; }
  UInt32 getSampleBufferSize() const { return sampleBufferSize_; }
  // The engine's IO driver sizes it; frames × channels floats.
  void setMixBuffer(float* buffer, UInt32 samples);
  float* getMixBuffer() const { return mixBuffer_; }
  UInt32 getMixBufferSamples() const { return mixBufferSamples_; }

  IOAudioStreamDirection getDirection() const { return direction_; }
  UInt32 getStartingChannelID() const { return startingChannelID_; }
  IOAudioEngine* getAudioEngine() const { return audioEngine; }

 protected:
  void free() override;
  bool matchesAvailableFormat(IOAudioStreamFormat* format, const IOAudioSampleRate* rate) const;

  IOAudioEngine* audioEngine = nullptr;

 private:
  IOAudioStreamDirection direction_ = kIOAudioStreamDirectionOutput;
  UInt32 startingChannelID_ = 0;
  IOAudioStreamFormat format_{};
  IOAudioStreamFormatExtension formatExtension_{};
  AvailableFormat* formats_ = nullptr;
  UInt32 formatCount_ = 0;
  void* sampleBuffer_ = nullptr;
  UInt32 sampleBufferSize_ = 0;
  float* mixBuffer_ = nullptr;
  UInt32 mixBufferSamples_ = 0;
};
