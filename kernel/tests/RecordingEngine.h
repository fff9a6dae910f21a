#pragma once
// A stand-in for the audio engine that records what the device asks of it,
// so the device can be tested before the engine exists.

#include <IOKit/IOBufferMemoryDescriptor.h>

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "VelmorUSBAudioEngineControl.h"

class RecordingEngine : public IOService, public VelmorUSBAudioEngineControl {
  OSDeclareDefaultStructors(RecordingEngine)

 public:
  // What the next engines do, and what they did.
  struct Script {
    std::atomic<bool> failServiceStart{false};
    std::atomic<IOReturn> engineStartResult{kIOReturnSuccess};
    std::atomic<UInt32> initialRate{48000};
    IOBufferMemoryDescriptor* inputRing = nullptr;
    IOBufferMemoryDescriptor* outputRing = nullptr;
  };
  static Script& script();
  static std::vector<std::string> events();
  static void clearEvents();
  static int liveEngines();
  // The factory the device's bundle is given.
  static VelmorUSBAudioEngineControl* create(void* context);

  bool start(IOService* provider) override;
  void stop(IOService* provider) override;

  IOService* engineService() override { return this; }
  OSString* getGlobalUniqueID() override;
  IOReturn performAudioEngineStart() override;
  IOReturn performAudioEngineStop() override;
  IOReturn startAudioEngineOneShot(UInt32 runMs, UInt32 holdMs) override;
  UInt32 getSampleRate() override { return rate_.load(); }
  void setSampleRate(UInt32 rate) override;
  IOReturn performSampleRateChange(UInt32 rate) override;
  bool isAvailableSampleRate(UInt32 rate) override;
  IOReturn limitAvailableFormats(UInt32 rate) override;
  IOReturn performFormatChange(UInt32 rate) override;
  void performUpdateChannelNames() override;
  void performUpdateSampleOffsets() override;
  void eraseInputSampleBuffer() override {}
  void eraseOutputSampleBuffer() override {}

 protected:
  void free() override;

 private:
  std::atomic<UInt32> rate_{0};
  IOService* device_ = nullptr;
};
