/*
 * Tells the family how far the output ring has been transferred and keeps the repeated bytes
 * behind the ring in step with the submitted lists. allocateSampleBuffer and ringReplaced both
 * restart the two, since an old position or size means nothing in a new ring.
 */
#include "VelmorUSBAudioOutputStream.h"

#include "VelmorUSBAudioOutputTransfers.h"

OSDefineMetaClassAndStructors(VelmorUSBAudioOutputStream, VelmorUSBAudioStream2)

UInt32 VelmorUSBAudioOutputStream::getCurrentSampleFrame() {
  if (!bytesPerSampleFrame_) return 0;
  UInt32 position = __atomic_load_n(&currentPosition_, __ATOMIC_ACQUIRE);
  // In a 1920-byte ring with 4-byte frames, position 2000 becomes 80, which is frame 20.
  if (position >= ringSize_) position -= ringSize_;
  return position / bytesPerSampleFrame_;
}

bool VelmorUSBAudioOutputStream::allocateSampleBuffer(UInt32 ringBytes, UInt32 extensionBytes) {
  // The resets come before the allocation, so they hold even when it fails.
  extension_.reset(extensionBytes);
  __atomic_store_n(&currentPosition_, 0, __ATOMIC_RELEASE);
  return allocateRing(ringBytes, extensionBytes);
}

void VelmorUSBAudioOutputStream::listSubmitted(UInt32 listStart, UInt32 listBytes) {
  extension_.listSubmitted(ring_, ringSize_, listStart, listBytes);
}

void VelmorUSBAudioOutputStream::setTransferredPosition(UInt32 position) {
  __atomic_store_n(&currentPosition_, position, __ATOMIC_RELEASE);
}

VelmorUSBAudioStream3* VelmorUSBAudioOutputStream::createTransfers() {
  return VelmorUSBAudioOutputTransfers::forStream(this);
}

void VelmorUSBAudioOutputStream::ringReplaced(UInt32 extensionBytes) {
  extension_.reset(extensionBytes);
  __atomic_store_n(&currentPosition_, 0, __ATOMIC_RELEASE);
}
