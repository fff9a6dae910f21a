// What the streams ask of the device: its configuration, the personality,
// the Audio Class requests and the erase of the output after an error.
#include "VelmorUSBAudioConfiguration3.h"
#include "VelmorUSBAudioConfigurationSetUp.h"
#include "VelmorUSBAudioDevice2.h"
#include "VelmorUSBAudioEngine2.h"
#include "VelmorUSBAudioSampleOffsets.h"

// Fills configuration_, which isTargetUSBAudio0200() and so the class requests depend on; free()
// releases it. The start adjustment is read even when the set-up fails, but the result is that of
// the set-up.
IOReturn VelmorUSBAudioDevice2::configureDevice() {
  const IOReturn result = VelmorUSBAudioConfigurationSetUp::run(
      usbDevice_, requests(), &configuration_, &fullSpeedBehindHighSpeedHub_);
  adjustStartSamples_ = VelmorUSBAudioConfigurationSetUp::adjustStartSamples(this);
  return result;
}

// Answers false until a configuration exists.
bool VelmorUSBAudioDevice2::isTargetUSBAudio0200() const {
  return configuration_ && (configuration_->getFlags() & kVelmorUSBAudioConfigurationAudioClass2);
}

OSArray* VelmorUSBAudioDevice2::getSampleRateArray() {
  // The array still belongs to the property table, so callers must not release it. A property of
  // another type gives null.
  return OSDynamicCast(OSArray, getProperty("SampleRates"));
}

OSArray* VelmorUSBAudioDevice2::getBitResolutionArray() {
  return OSDynamicCast(OSArray, getProperty("BitResolutions"));
}

UInt32 VelmorUSBAudioDevice2::getNumSpecifiedSamples(const char* key, UInt32 index) {
  return VelmorUSBAudioSampleOffsets::perRateNumber(this, key, index);
}

IOReturn VelmorUSBAudioDevice2::getValidAlternateSettingsControl(UInt8 interfaceNumber,
                                                                 UInt8 entity, UInt8* mask) {
  // The request object is built anew for each call, so it uses the current USB device and the
  // class version of the current configuration.
  return classRequests().getValidAlternateSettingsControl(interfaceNumber, entity, mask);
}

// Addresses an endpoint, which is where Audio Class 1 keeps the sampling rate; Audio Class 2 keeps
// it in a clock entity, which the methods below address by clockID.
IOReturn VelmorUSBAudioDevice2::setDeviceSampleRate(UInt32 rate, UInt8 endpointAddress,
                                                    bool retryOnStall) {
  return classRequests().setDeviceSampleRate(rate, endpointAddress, retryOnStall);
}

// The number of ranges varies by device, so the answer is a block together with its size.
IOReturn VelmorUSBAudioDevice2::getSamplingFrequencyControlRange(UInt8 interfaceNumber,
                                                                 UInt8 clockID, UInt8** block,
                                                                 UInt32* blockSize) {
  return classRequests().getSamplingFrequencyControlRange(interfaceNumber, clockID, block,
                                                          blockSize);
}

IOReturn VelmorUSBAudioDevice2::getSamplingFrequencyControlCurrent(UInt8 interfaceNumber,
                                                                   UInt8 clockID, UInt32* rate) {
  return classRequests().getSamplingFrequencyControlCurrent(interfaceNumber, clockID, rate);
}

IOReturn VelmorUSBAudioDevice2::setSamplingFrequencyControlCurrent(UInt8 interfaceNumber,
                                                                   UInt8 clockID, UInt32 rate) {
  return classRequests().setSamplingFrequencyControlCurrent(interfaceNumber, clockID, rate);
}

void VelmorUSBAudioDevice2::eraseOutputSampleBuffer() {
  // A stream knows just its device, so the erase goes through the engine and reaches its other
  // output streams as well.
  if (VelmorUSBAudioEngine2* engine = getCurrentAudioEngine()) engine->eraseOutputSampleBuffer();
}
