#pragma once
// What stream creation asks of the device: the descriptor model, the
// personality and the device's current rate.

#include <IOKit/IOReturn.h>
#include <libkern/c++/OSArray.h>

class VelmorUSBAudioClockRequests;
class VelmorUSBAudioConfiguration3;

class VelmorUSBAudioStreamCreationDevice {
 public:
  virtual VelmorUSBAudioConfiguration3* getConfiguration() = 0;
  virtual UInt32 getRecoveryFlags() const = 0;
  // The personality's "SampleRates" and "BitResolutions"; null when absent.
  virtual OSArray* getSampleRateArray() = 0;
  virtual OSArray* getBitResolutionArray() = 0;
  virtual SInt32 getAdjustStartSamples() const = 0;
  // The maker's rate request.
  virtual IOReturn getDeviceCurrentSampleRate(UInt32* rate, bool retryOnStall) = 0;
  // The Audio Class 2.0 clock requests.
  virtual VelmorUSBAudioClockRequests* clockRequests() = 0;

 protected:
  ~VelmorUSBAudioStreamCreationDevice() = default;
};
