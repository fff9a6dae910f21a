/*
 * Keeps the byte offset up to which the input ring has been written and turns it into the frame
 * number the family asks for. The offset comes in through ringWritten, which takes the stream's
 * own lock, or transfersWrote, which takes none. Both store it with release order and
 * getCurrentSampleFrame loads it with acquire order, so that read needs no lock.
 */
#include "VelmorUSBAudioInputStream.h"

#include "VelmorUSBAudioInputTransfers.h"

OSDefineMetaClassAndStructors(VelmorUSBAudioInputStream, VelmorUSBAudioStream2)

bool VelmorUSBAudioInputStream::initWithAudioEngine(IOAudioEngine* engine,
                                                    IOAudioStreamDirection direction,
                                                    UInt32 startChannelID,
                                                    const char* streamDescription,
                                                    OSDictionary* properties) {
  // The lock is made first, so a failed allocation ends the initialization before the base class
  // is set up.
  lock_ = IOLockAlloc();
  return lock_ && VelmorUSBAudioStream2::initWithAudioEngine(engine, direction, startChannelID,
                                                             streamDescription, properties);
}

void VelmorUSBAudioInputStream::free() {
  if (lock_) IOLockFree(lock_);
  lock_ = nullptr;
  VelmorUSBAudioStream2::free();
}

UInt32 VelmorUSBAudioInputStream::getCurrentSampleFrame() {
  if (!bytesPerSampleFrame_) return 0;
  UInt32 offset = __atomic_load_n(&writeOffset_, __ATOMIC_ACQUIRE);
  // With a 4096-byte ring and 4-byte frames, offset 4096 gives frame 0 and 4100 gives frame 1. The
  // single subtraction covers offsets below twice the ring size.
  if (offset >= ringSize_) offset -= ringSize_;
  return offset / bytesPerSampleFrame_;
}

bool VelmorUSBAudioInputStream::allocateSampleBuffer(UInt32 ringBytes) {
  return allocateRing(ringBytes, 0);
}

void VelmorUSBAudioInputStream::ringWritten(UInt32 writeOffset) {
  IOLockLock(lock_);
  __atomic_store_n(&writeOffset_, writeOffset, __ATOMIC_RELEASE);
  IOLockUnlock(lock_);
}

void VelmorUSBAudioInputStream::transfersWrote(UInt32 writeOffset) {
  __atomic_store_n(&writeOffset_, writeOffset, __ATOMIC_RELEASE);
}

IOLock* VelmorUSBAudioInputStream::getLock() const {
  auto* transfers = static_cast<VelmorUSBAudioInputTransfers*>(transfers_);
  return transfers ? transfers->getStreamLock() : lock_;
}

VelmorUSBAudioStream3* VelmorUSBAudioInputStream::createTransfers() {
  return VelmorUSBAudioInputTransfers::forStream(this);
}
