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
  UInt32 getNumAvailableFormats() const { return m_formatCount; }
  const AvailableFormat* getAvailableFormat(UInt32 index) const;

  // Takes a format that one of the available formats matches (channels,
  // representation, depth, width, alignment, order, mixability and, when the
  // dictionary carries a rate, the rate range) with that format's driver
  // tag; with callDriver the engine's performFormatChange must accept it.
  virtual IOReturn setFormat(const IOAudioStreamFormat* format,
                             const IOAudioStreamFormatExtension* formatExtension,
                             OSDictionary* formatDict, bool callDriver = true);
  IOReturn setFormat(const IOAudioStreamFormat* format, bool callDriver = true);
  const IOAudioStreamFormat* getFormat() const { return &m_format; }
  const IOAudioStreamFormatExtension* getFormatExtension() const { return &m_formatExtension; }
  static OSDictionary* createDictionaryFromFormat(const IOAudioStreamFormat* format,
                                                  const IOAudioStreamFormatExtension* extension,
                                                  OSDictionary* dictionary = nullptr);

  virtual void setSampleBuffer(void* buffer, UInt32 size);
  void* getSampleBuffer() const { return m_sampleBuffer; }
  UInt32 getSampleBufferSize() const { return m_sampleBufferSize; }
  // The engine's IO driver sizes it; frames × channels floats.
  void setMixBuffer(float* buffer, UInt32 samples);
  float* getMixBuffer() const { return m_mixBuffer; }
  UInt32 getMixBufferSamples() const { return m_mixBufferSamples; }

  IOAudioStreamDirection getDirection() const { return m_direction; }
  UInt32 getStartingChannelID() const { return m_startingChannelID; }
  IOAudioEngine* getAudioEngine() const { return audioEngine; }

 protected:
  void free() override;
  bool matchesAvailableFormat(IOAudioStreamFormat* format, const IOAudioSampleRate* rate) const;

  IOAudioEngine* audioEngine = nullptr;

 private:
  IOAudioStreamDirection m_direction = kIOAudioStreamDirectionOutput;
  UInt32 m_startingChannelID = 0;
  IOAudioStreamFormat m_format{};
  IOAudioStreamFormatExtension m_formatExtension{};
  AvailableFormat* m_formats = nullptr;
  UInt32 m_formatCount = 0;
  void* m_sampleBuffer = nullptr;
  UInt32 m_sampleBufferSize = 0;
  float* m_mixBuffer = nullptr;
  UInt32 m_mixBufferSamples = 0;
};
