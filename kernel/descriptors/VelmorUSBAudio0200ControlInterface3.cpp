/*
 * Keeps the clock sources of a control interface and answers rate questions by asking the device
 * through the request object passed in. Clock sources are added with setClockSource and looked up
 * by index; the lookup supplies the clock ID that each request carries. No rate is cached, so
 * every availability check that finds a clock of a handled type costs a device request.
 */
#include "VelmorUSBAudio0200ControlInterface3.h"

#include <IOKit/IOLib.h>

#include "AudioClassDescriptors.h"

OSDefineMetaClassAndStructors(VelmorUSBAudio0200ControlInterface3, VelmorUSBAudioControlInterface3)

namespace {

// Whether a subrange of the RANGE block holds the rate; only subranges that
// lie wholly inside the bytes read count.
bool rangeBlockHolds(const UInt8* block, UInt32 blockSize, UInt32 rate) {
  if (!block || blockSize < 2) return false;
  const UInt32 count = readLE16(block);
  // The block is a 2-byte count followed by 12-byte subranges. The size test stops a count larger
  // than the data: 26 bytes hold two subranges, 25 only one.
  for (UInt32 i = 0; i < count && 2 + 12 * (i + 1) <= blockSize; ++i) {
    const UInt8* subrange = block + 2 + 12 * i;
    // Both bounds are inclusive, so a subrange from 48000 to 48000 holds exactly that rate.
    if (readLE32(subrange) <= rate && rate <= readLE32(subrange + 4)) return true;
  }
  return false;
}

}  // namespace

IOReturn VelmorUSBAudio0200ControlInterface3::setClockSource(
    const IOUSBDescriptorHeader* descriptor) {
  if (!descriptor || descriptor->bLength < 8) return kIOReturnBadArgument;
  VelmorUSBAudioClockSource3* clock = VelmorUSBAudioClockSource3::withDescriptor(
      reinterpret_cast<const VelmorUSBAudioClockSourceDescriptor*>(descriptor));
  if (!clock) return kIOReturnNoMemory;
  // The array is created with the first clock; the capacity of 2 is a starting size, as an OSArray
  // grows when needed.
  if (!clockSources_) clockSources_ = OSArray::withCapacity(2);
  const bool added = clockSources_ && clockSources_->setObject(clock);
  // The array holds its own reference, so the creation reference is dropped on both paths; after a
  // failed add this frees the clock.
  clock->release();
  return added ? kIOReturnSuccess : kIOReturnNoMemory;
}

VelmorUSBAudioClockSource3* VelmorUSBAudio0200ControlInterface3::getClockSource(
    UInt32 clockIndex) const {
  // Index 0 is refused before the subtraction, which would wrap it to 4294967295. The result is
  // not retained for the caller: it lives as long as the array holds it.
  if (clockIndex == 0 || !clockSources_) return nullptr;
  return OSDynamicCast(VelmorUSBAudioClockSource3, clockSources_->getObject(clockIndex - 1));
}

UInt32 VelmorUSBAudio0200ControlInterface3::getNumOfClockSources() const {
  return clockSources_ ? clockSources_->getCount() : 0;
}

bool VelmorUSBAudio0200ControlInterface3::isAvailableSampleRate(VelmorUSBAudioClockRequests* device,
                                                                UInt32 clockIndex,
                                                                UInt32 rate) const {
  VelmorUSBAudioClockSource3* clock = getClockSource(clockIndex);
  if (!device || !clock) return false;
  switch (clock->getClockType()) {
    case VelmorUSBAudioClockSource3::kClockExternal: {
      UInt32 current = 0;
      // A failed request counts as not available, and current is compared only after success.
      return device->getSamplingFrequencyControlCurrent(getInterfaceNumber(), clock->getClockID(),
                                                        &current) == kIOReturnSuccess &&
             current == rate;
    }
    case VelmorUSBAudioClockSource3::kClockInternalFixed:
    case VelmorUSBAudioClockSource3::kClockInternalProgrammable: {
      UInt8* block = nullptr;
      UInt32 blockSize = 0;
      if (device->getSamplingFrequencyControlRange(getInterfaceNumber(), clock->getClockID(),
                                                   &block, &blockSize) != kIOReturnSuccess) {
        return false;
      }
      const bool holds = rangeBlockHolds(block, blockSize, rate);
      // The block belongs to this method once the request succeeds, and it is freed with the size
      // the request reported, so blockSize must stay unchanged until here.
      if (block) IOFree(block, blockSize);
      return holds;
    }
    default:
      return false;
  }
}

bool VelmorUSBAudio0200ControlInterface3::isAvailableSampleRate(VelmorUSBAudioClockRequests* device,
                                                                UInt32 rate) const {
  return isAvailableSampleRate(device, 1, rate);
}

IOReturn VelmorUSBAudio0200ControlInterface3::getCurrentSampleRate(
    VelmorUSBAudioClockRequests* device, UInt32* rate) const {
  if (!device || !rate) return kIOReturnBadArgument;
  VelmorUSBAudioClockSource3* clock = getClockSource(1);
  // Without a clock source this succeeds and leaves *rate untouched, so a caller should set it
  // beforehand to recognise that case.
  if (!clock) return kIOReturnSuccess;
  return device->getSamplingFrequencyControlCurrent(getInterfaceNumber(), clock->getClockID(),
                                                    rate);
}

IOReturn VelmorUSBAudio0200ControlInterface3::setCurrentSampleRate(
    VelmorUSBAudioClockRequests* device, UInt32 rate) const {
  if (!device) return kIOReturnBadArgument;
  VelmorUSBAudioClockSource3* clock = getClockSource(1);
  // With no clock to program, success means that no request was sent.
  if (!clock) return kIOReturnSuccess;
  return device->setSamplingFrequencyControlCurrent(getInterfaceNumber(), clock->getClockID(),
                                                    rate);
}

void VelmorUSBAudio0200ControlInterface3::free() {
  // Releasing the array also drops its references to the clocks; this comes before the base
  // class's free, which ends the object.
  OSSafeReleaseNULL(clockSources_);
  VelmorUSBAudioControlInterface3::free();
}
