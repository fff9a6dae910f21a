#pragma once
// An audio engine: its streams, sample rate, ring length in sample frames,
// sample offsets and latencies, the loop count and time stamp of its ring,
// default controls, and the state machine its clients and its device drive.
// While it runs, the family's IO driver thread moves each client's audio
// through the engine's clip, convert and erase operations at positions taken
// from getCurrentSampleFrame and the sample offsets.

#include <IOKit/IOService.h>
#include <IOKit/audio/IOAudioTypes.h>
#include <PlatformKernel/AudioEngineClient.h>
#include <libkern/c++/OSArray.h>
#include <libkern/c++/OSString.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class IOAudioControl;
class IOAudioDevice;
class IOAudioStream;

class IOAudioEngine : public IOService {
  OSDeclareDefaultStructors(IOAudioEngine)

 public:
  bool init(OSDictionary* properties) override;
  using IOService::init;
  // Takes the provider as the engine's device and runs initHardware.
  bool start(IOService* provider) override;
  void stop(IOService* provider) override;

  virtual bool initHardware(IOService* provider);
  virtual IOReturn performAudioEngineStart() { return kIOReturnSuccess; }
  virtual IOReturn performAudioEngineStop() { return kIOReturnSuccess; }
  virtual UInt32 getCurrentSampleFrame() { return 0; }
  virtual IOReturn performFormatChange(IOAudioStream* audioStream,
                                       const IOAudioStreamFormat* newFormat,
                                       const IOAudioSampleRate* newSampleRate);
  virtual IOReturn clipOutputSamples(const void* mixBuf, void* sampleBuf, UInt32 firstSampleFrame,
                                     UInt32 numSampleFrames,
                                     const IOAudioStreamFormat* streamFormat,
                                     IOAudioStream* audioStream);
  virtual IOReturn convertInputSamples(const void* sampleBuf, void* destBuf,
                                       UInt32 firstSampleFrame, UInt32 numSampleFrames,
                                       const IOAudioStreamFormat* streamFormat,
                                       IOAudioStream* audioStream);
  // Zeroes the frames in the mix buffer and in the sample buffer, whose
  // frame is the sample buffer's size over the engine's frames per buffer.
  virtual UInt32 eraseOutputSamples(const void* mixBuf, void* sampleBuf, UInt32 firstSampleFrame,
                                    UInt32 numSampleFrames, const IOAudioStreamFormat* streamFormat,
                                    IOAudioStream* audioStream);
  virtual OSString* getGlobalUniqueID();

  // Clients start and stop the engine; the first start runs
  // performAudioEngineStart, the last stop performAudioEngineStop.
  IOReturn startClient(platform::kernel::AudioEngineClient* client);
  IOReturn stopClient(platform::kernel::AudioEngineClient* client);
  // A running engine pauses (performAudioEngineStop) and resumes
  // (performAudioEngineStart); others are left as they are.
  virtual IOReturn pauseAudioEngine();
  virtual IOReturn resumeAudioEngine();
  virtual void beginConfigurationChange();
  virtual void completeConfigurationChange();
  IOAudioEngineState getState() const;
  UInt32 getCompletedConfigurationChanges() const;

  IOReturn addAudioStream(IOAudioStream* stream);
  UInt32 getNumAudioStreams() const;
  IOAudioStream* getAudioStream(UInt32 index) const;

  void setSampleRate(const IOAudioSampleRate* newSampleRate);
  // {"IOAudioSampleRateWholeNumber", "IOAudioSampleRateFraction"}, into the
  // dictionary given or a new one.
  static OSDictionary* createDictionaryFromSampleRate(const IOAudioSampleRate* rate,
                                                      OSDictionary* dictionary = nullptr);
  const IOAudioSampleRate* getSampleRate() const { return &sampleRate; }
  // The rate the hardware took by itself; clients are told.
  virtual IOReturn hardwareSampleRateChanged(const IOAudioSampleRate* newSampleRate);
  UInt32 getHardwareSampleRateChanges() const { return hardwareRateChanges_; }
  void setNumSampleFramesPerBuffer(UInt32 numSampleFrames);
  UInt32 getNumSampleFramesPerBuffer() const { return numSampleFramesPerBuffer; }
  void setInputSampleOffset(UInt32 numSamples);
  void setOutputSampleOffset(UInt32 numSamples);
  void setInputSampleLatency(UInt32 numSamples);
  void setOutputSampleLatency(UInt32 numSamples);
  UInt32 getInputSampleOffset() const { return inputSampleOffset_; }
  UInt32 getOutputSampleOffset() const { return outputSampleOffset_; }
  void setDescription(const char* description);

  // Called by the driver when its ring wrapped (incrementLoopCount) or to
  // stamp the ring's start; a null time takes the clock's.
  void takeTimeStamp(bool incrementLoopCount = true, AbsoluteTime* timestamp = nullptr);
  UInt32 getLoopCount() const;
  AbsoluteTime getTimeStamp() const;

  IOReturn addDefaultAudioControl(IOAudioControl* control);
  IOReturn removeDefaultAudioControl(IOAudioControl* control);
  UInt32 getNumDefaultAudioControls() const;

  IOAudioDevice* audioDevice = nullptr;

 protected:
  void free() override;

  IOAudioSampleRate sampleRate{};
  UInt32 numSampleFramesPerBuffer = 0;

 private:
  struct StreamCursor {
    UInt32 next = 0;
    UInt32 erased = 0;
  };
  static constexpr UInt32 kMaxStreams = 8;

  void ioThreadMain();
  // Sizes each stream's mix buffer and block buffer; before the IO thread runs.
  bool prepareBuffers();
  void freeBuffers();
  void resetCursors();
  void runCycle();
  void runOutput(IOAudioStream* stream, StreamCursor& cursor, UInt32 position);
  void runInput(IOAudioStream* stream, StreamCursor& cursor, UInt32 position);
  void stopIOThread();

  OSArray* streams_ = nullptr;
  OSArray* controls_ = nullptr;
  UInt32 inputSampleOffset_ = 0;
  UInt32 outputSampleOffset_ = 0;
  UInt32 hardwareRateChanges_ = 0;
  UInt32 configurationDepth_ = 0;
  UInt32 completedConfigurationChanges_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  IOAudioEngineState state_ = kIOAudioEngineStopped;
  platform::kernel::AudioEngineClient* client_ = nullptr;
  bool cycleActive_ = false;
  bool quit_ = false;
  bool cursorsReset_ = true;
  std::thread ioThread_;
  std::atomic<UInt32> loopCount_{0};
  std::atomic<AbsoluteTime> timeStamp_{0};
  StreamCursor cursors_[kMaxStreams];
  void* blockBuffers_[kMaxStreams] = {};
  UInt32 blockBufferBytes_[kMaxStreams] = {};
};
