/*
 * Copies the class-specific descriptors of one alternate setting into members, so that later
 * queries need neither the descriptors nor the device. Each setter validates its descriptor before
 * changing anything, and a refused one leaves the earlier values in place. The rate table and its
 * count always change together, since the count also gives the size to free.
 */
#include "VelmorUSBAudio0100StreamInterface3.h"

#include <IOKit/IOLib.h>

#include <algorithm>
#include <cstring>

#include "AudioClassDescriptors.h"

OSDefineMetaClassAndStructors(VelmorUSBAudio0100StreamInterface3, VelmorUSBAudioStreamInterface3)

IOReturn VelmorUSBAudio0100StreamInterface3::setGeneral(const IOUSBDescriptorHeader* descriptor) {
  if (!isClassSpecific(descriptor, 7, kAudioSubtypeGeneral)) return kIOReturnBadArgument;
  const UInt8* bytes = reinterpret_cast<const UInt8*>(descriptor);
  // Filled field by field because wFormatTag lies at byte 5 of the descriptor, while the compiler
  // aligns the struct's UInt16 to offset 6.
  general_ = {bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], readLE16(bytes + 5)};
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudio0100StreamInterface3::setFormatType(
    const IOUSBDescriptorHeader* descriptor) {
  if (!isClassSpecific(descriptor, 11, kAudioSubtypeFormatType)) return kIOReturnBadArgument;
  const UInt8* bytes = reinterpret_cast<const UInt8*>(descriptor);
  if (bytes[3] != 1) return kIOReturnUnsupported;
  const UInt8 length = descriptor->bLength;
  FormatType head{};
  // A short descriptor leaves the rest of head zero, and a long one is cut at the struct's size.
  std::memcpy(&head, bytes, std::min<size_t>(length, sizeof(head)));
  // bSamFreqType 0 is a continuous range: a lower and an upper bound.
  const UInt32 wanted = head.bSamFreqType ? head.bSamFreqType : 2;
  // The length check above guarantees room for at least one entry. A descriptor of 14 bytes that
  // announces 3 rates yields (14 - 8) / 3 = 2.
  const UInt32 count = std::min<UInt32>(wanted, (length - 8u) / 3u);
  auto* rates = static_cast<UInt32*>(IOMalloc(count * sizeof(UInt32)));
  if (!rates) return kIOReturnNoMemory;
  for (UInt32 i = 0; i < count; ++i) rates[i] = readLE24(bytes + 8 + 3 * i);
  // The old table goes only once the new one is allocated, so a failed allocation keeps the
  // previous format usable. It must also go before sampleRateCount_ changes.
  freeSampleRates();
  formatType_ = head;
  sampleRates_ = rates;
  sampleRateCount_ = count;
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudio0100StreamInterface3::setAudioDataEndpoint(
    const IOUSBDescriptorHeader* descriptor) {
  if (!descriptor || descriptor->bLength < 7) return kIOReturnBadArgument;
  const UInt8* bytes = reinterpret_cast<const UInt8*>(descriptor);
  dataEndpoint_ = {bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], readLE16(bytes + 5)};
  return kIOReturnSuccess;
}

bool VelmorUSBAudio0100StreamInterface3::isAvailableSampleRate(UInt32 rate) const {
  if (!sampleRates_) return false;
  if (formatType_.bSamFreqType == 0) {
    // A range cut short by its descriptor has no upper bound to test against.
    return sampleRateCount_ == 2 && sampleRates_[0] <= rate && rate <= sampleRates_[1];
  }
  return std::find(sampleRates_, sampleRates_ + sampleRateCount_, rate) !=
         sampleRates_ + sampleRateCount_;
}

UInt8 VelmorUSBAudio0100StreamInterface3::getBytesPerSample() const {
  return bytesPerSample(formatType_.bSubframeSize, formatType_.bBitResolution);
}

UInt32 VelmorUSBAudio0100StreamInterface3::getSampleRate(UInt32 index) const {
  return index < sampleRateCount_ ? sampleRates_[index] : 0;
}

void VelmorUSBAudio0100StreamInterface3::freeSampleRates() {
  // IOFree needs the size that was allocated, so the count is cleared only afterwards.
  if (sampleRates_) IOFree(sampleRates_, sampleRateCount_ * sizeof(UInt32));
  sampleRates_ = nullptr;
  sampleRateCount_ = 0;
}

void VelmorUSBAudio0100StreamInterface3::free() {
  freeSampleRates();
  VelmorUSBAudioStreamInterface3::free();
}
