#pragma once
// What the device asks of its audio engine: life cycle in the registry,
// starting and stopping the streams, the sample rate and the refreshes the
// device's status changes call for. The engine answers with IOKit codes.

#include <IOKit/IOService.h>
#include <libkern/c++/OSString.h>

class VelmorUSBAudioEngineControl {
 public:
  // The engine as a service: attached below the device and started on it.
  virtual IOService* engineService() = 0;
  // A new string; the caller releases it.
  virtual OSString* getGlobalUniqueID() = 0;
  virtual IOReturn performAudioEngineStart() = 0;
  virtual IOReturn performAudioEngineStop() = 0;
  virtual IOReturn startAudioEngineOneShot(UInt32 runMs, UInt32 holdMs) = 0;
  virtual UInt32 getSampleRate() = 0;
  virtual void setSampleRate(UInt32 rate) = 0;
  virtual IOReturn performSampleRateChange(UInt32 rate) = 0;
  virtual bool isAvailableSampleRate(UInt32 rate) = 0;
  virtual IOReturn limitAvailableFormats(UInt32 rate) = 0;
  // Every stream to the rate, keeping its format.
  virtual IOReturn performFormatChange(UInt32 rate) = 0;
  virtual void performUpdateChannelNames() = 0;
  virtual void performUpdateSampleOffsets() = 0;
  virtual void eraseInputSampleBuffer() = 0;
  virtual void eraseOutputSampleBuffer() = 0;

 protected:
  ~VelmorUSBAudioEngineControl() = default;
};
