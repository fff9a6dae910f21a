/*
 * Gives the answers an audio streaming alternate setting has before any class-specific descriptor
 * is known. Whatever depends on such a descriptor is refused or answered with zero or false until
 * a subclass overrides it. The endpoint questions go to the inherited endpoint list on each call,
 * so nothing is cached here. Both kinds meet in makeAudioStreamFormat, whose virtual calls bring
 * the subclass's sample size into the format.
 */
#include "VelmorUSBAudioStreamInterface3.h"

OSDefineMetaClassAndStructors(VelmorUSBAudioStreamInterface3, VelmorUSBAudioInterface3)

IOReturn VelmorUSBAudioStreamInterface3::setGeneral(const IOUSBDescriptorHeader*) {
  return kIOReturnUnsupported;
}

IOReturn VelmorUSBAudioStreamInterface3::setFormatType(const IOUSBDescriptorHeader*) {
  return kIOReturnUnsupported;
}

IOReturn VelmorUSBAudioStreamInterface3::setAudioDataEndpoint(const IOUSBDescriptorHeader*) {
  return kIOReturnUnsupported;
}

bool VelmorUSBAudioStreamInterface3::isAvailableSampleRate(UInt32) const {
  return false;
}

UInt8 VelmorUSBAudioStreamInterface3::getChannels() const {
  return 0;
}

UInt8 VelmorUSBAudioStreamInterface3::getBytesPerSample() const {
  return 0;
}

UInt8 VelmorUSBAudioStreamInterface3::getBitResolution() const {
  return 0;
}

UInt8 VelmorUSBAudioStreamInterface3::getFormatType() const {
  return 0;
}

UInt16 VelmorUSBAudioStreamInterface3::getBytesPerInterval() const {
  return 0;
}

bool VelmorUSBAudioStreamInterface3::hasSampleFreqControl() const {
  return false;
}

bool VelmorUSBAudioStreamInterface3::isInput() const {
  VelmorUSBAudioEndpoint3* endpoint = getEndpoint(0);
  // USB keeps the direction in bit 7 of the address: 0x81 is an IN endpoint and gives true, 0x01
  // gives false. A setting without endpoints also answers false.
  return endpoint && (endpoint->getAddress() & 0x80);
}

UInt32 VelmorUSBAudioStreamInterface3::getTransactionsPerUSBFrame(UInt8 speed) const {
  if (speed != kUSBHostConnectionSpeedHigh && speed != kUSBHostConnectionSpeedSuper) return 1;
  VelmorUSBAudioEndpoint3* endpoint = getEndpoint(0);
  // The interval is an exponent over 125 microsecond microframes, eight to a frame: 1 means every
  // microframe, so 8 packets, and 3 means every fourth, so 2. A missing endpoint counts as 0 and
  // takes the default, so the result is never 0.
  switch (endpoint ? endpoint->getInterval() : 0) {
    case 1:
      return 8;
    case 2:
      return 4;
    case 3:
      return 2;
    default:
      return 1;
  }
}

UInt16 VelmorUSBAudioStreamInterface3::getMaxPacketSize() const {
  VelmorUSBAudioEndpoint3* endpoint = getEndpoint(0);
  return endpoint ? endpoint->getMaxPacketSize() : 0;
}

bool VelmorUSBAudioStreamInterface3::findEndpointAddress(UInt8* address) const {
  return getEndpointAddress(0, address);
}

UInt8 VelmorUSBAudioStreamInterface3::getSynchronizationType() const {
  VelmorUSBAudioEndpoint3* endpoint = getEndpoint(0);
  // The two bits stay in place instead of being shifted down, so attributes 0x05 give 0x04.
  // Callers must compare with the unshifted values.
  return endpoint ? endpoint->getAttributes() & 0x0C : 0;
}

void VelmorUSBAudioStreamInterface3::makeAudioStreamFormat(IOAudioStreamFormat* format,
                                                           UInt32 channels,
                                                           UInt32 driverTag) const {
  if (!format) return;
  format->fNumChannels = channels;
  format->fSampleFormat = kIOAudioStreamSampleFormatLinearPCM;
  format->fNumericRepresentation = kIOAudioStreamNumericRepresentationSignedInt;
  format->fBitDepth = getBitResolution();
  format->fBitWidth = static_cast<UInt8>(getBytesPerSample() * 8);
  format->fAlignment = kIOAudioStreamAlignmentLowByte;
  format->fByteOrder = kIOAudioStreamByteOrderLittleEndian;
  format->fIsMixable = 1;
  format->fDriverTag = driverTag;
}

UInt8 VelmorUSBAudioStreamInterface3::bytesPerSample(UInt8 subframeSize, UInt8 bitResolution) {
  // A container too small for the resolution is replaced by the resolution in bytes: 2 bytes for
  // 24 bits gives 3, while 4 bytes for 24 bits stays 4.
  return subframeSize * 8 < bitResolution ? bitResolution / 8 : subframeSize;
}
