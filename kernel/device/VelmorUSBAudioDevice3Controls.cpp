// The sample-rate and clock-source changes the audio server plug-in asks
// for through the user client; both run on the command gate.
#include <cstdint>

#include "VelmorUSBAudioDevice3.h"
#include "VelmorUSBAudioEngine3.h"

IOReturn VelmorUSBAudioDevice3::setSampleRateU2K(UInt32 rate) {
  if (rate == 0) return kIOReturnSuccess;
  if (!engine_) return kIOReturnError;
  const IOReturn result = changeEngineSampleRate(rate);
  if (result != kIOReturnSuccess) return result;
  sendNotificationK2U(kK2UNotificationConfigurationChanged, rate);
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioDevice3::setClockSourceU2K(UInt32 index) {
  if (index == clockSourceIndex_) return kIOReturnSuccess;
  // Checked before the request: once the device has switched, refusing the
  // index would leave it on a clock the driver does not know it is on.
  if (index > INT32_MAX || !isAdoptableClockSource(static_cast<SInt32>(index))) {
    return kIOReturnBadArgument;
  }
  const IOReturn result = setDeviceClockSource(index);
  if (result != kIOReturnSuccess) return result;
  adoptClockSource(static_cast<SInt32>(index));
  // A device that changed its rate with its clock is followed here.
  return checkDeviceStatusChangeHandler(true);
}
