#pragma once
// A stand-in for the isochronous streams that records what the engine asks
// of them, for the engine's tests that read what the driver's own streams do
// not keep (start channels, names) or script what they cannot be made to do
// (a refused init, a chosen valid alternate setting, input estimates). It
// keeps formats and rates as a stream does, registers a ring of the size the
// engine asks for, and hands out list indexes as the streams do (64 input
// lists and 4 output lists queued at start).

#include <IOKit/IOBufferMemoryDescriptor.h>

#include <atomic>
#include <string>
#include <vector>

#include "VelmorUSBAudioEngine3.h"
#include "VelmorUSBAudioStreamControl.h"

class RecordingStream : public IOService, public VelmorUSBAudioStreamControl {
  OSDeclareDefaultStructors(RecordingStream)

 public:
  struct AvailableFormat {
    IOAudioStreamFormat format;
    UInt32 rate;
  };
  // What the next streams do.
  struct Script {
    std::atomic<bool> failInit{false};
    std::atomic<UInt8> validAlternateSetting{1};
    // Bit n: alternate setting n cannot be selected.
    std::atomic<UInt32> refusedAlternateSettings{0};
    std::atomic<IOReturn> allocatePipeResult{kIOReturnSuccess};
    std::atomic<UInt64> processedSamples{0};
    std::atomic<UInt64> unprocessedSamples{0};
  };
  static Script& script();
  // Events are "<label>:<operation>[ arguments]", the label "in1", "out1",
  // "in2" … by direction and creation order.
  static std::vector<std::string> events();
  static void clearEvents();
  static size_t count(const std::string& event);
  static int liveStreams();
  // The streams alive now, in creation order.
  static std::vector<RecordingStream*> streams();
  static VelmorUSBAudioStreamControl* create(UInt32 direction, void* context);

  const std::string& label() const { return label_; }
  std::vector<AvailableFormat> availableFormats() const { return formats_; }
  UInt32 currentRate() const { return rate_; }
  UInt32 startChannel() const { return startChannel_; }
  SInt32 adjustStartSamples() const { return adjustStartSamples_; }
  IOBufferMemoryDescriptor* ring() const { return ring_; }

  void stop(IOService* provider) override;

  IOService* streamService() override { return this; }
  bool initWithAudioEngine(VelmorUSBAudioStreamEngine* engine,
                           const IOUSBInterfaceDescriptor* interfaceDescriptor, UInt32 direction,
                           UInt32 startChannel, const char* name,
                           OSDictionary* properties) override;
  UInt32 getDirection() override { return direction_; }
  const IOAudioStreamFormat* getFormat() override { return hasFormat_ ? &format_ : nullptr; }
  UInt32 getCurrentRate() const override { return rate_; }
  OSDictionary* createDictionaryFromFormat(const IOAudioStreamFormat* format,
                                           OSDictionary* dictionary) override;
  void addAvailableFormat(const IOAudioStreamFormat* format, const IOAudioSampleRate* minimumRate,
                          const IOAudioSampleRate* maximumRate) override;
  void clearAvailableFormats() override;
  IOReturn setFormat(const IOAudioStreamFormat* format, OSDictionary* dictionary,
                     bool callDriver) override;
  IOReturn setFormat(const IOAudioStreamFormat* format, bool callDriver) override;
  void setSavedFormat(const IOAudioStreamFormat* format) override;
  UInt8 getInterfaceNumber() const override { return interfaceNumber_; }
  void setInterfaceNumber(UInt8 interfaceNumber) override;
  void setAlternateSetting(UInt8 alternateSetting) override;
  bool isValidAlternateSetting(UInt8 alternateSetting) override;
  IOReturn getValidAlternateSetting(UInt8* alternateSetting) override;
  IOReturn performFormatChange(const IOAudioStreamFormat* format, const IOAudioSampleRate* rate,
                               UInt32 ringFrames) override;
  IOReturn setCurrentAlternateInterface() override;
  IOReturn setRootAlternateInterface() override;
  IOReturn allocatePipe() override;
  void freePipe() override;
  void eraseSampleBuffer() override;
  void prepareIsochronousStream(bool inputAsynchronous) override;
  IOReturn startIsochronousStream(SInt32* listIndex, UInt64 frameNumber) override;
  void setAdjustStartSamples(SInt32 samples) override;
  void setOutputStart(UInt32 framesPerStart, UInt32 lists) override;
  UInt64 getProcessedSamples(UInt64 frameNumber) override;
  UInt64 getUnprocessedSamples(UInt64 frameNumber) override;

 protected:
  void free() override;

 private:
  void note(const std::string& event) const;
  void releaseRing();

  std::string label_;
  UInt32 direction_ = 0;
  VelmorUSBAudioStreamEngine* engine_ = nullptr;
  IOAudioStreamFormat format_{};
  bool hasFormat_ = false;
  UInt32 rate_ = 0;
  UInt32 startChannel_ = 0;
  UInt8 interfaceNumber_ = 0;
  SInt32 adjustStartSamples_ = 0;
  std::vector<AvailableFormat> formats_;
  IOBufferMemoryDescriptor* ring_ = nullptr;
};
