#include "VelmorUSBAudioInputStream.h"

#include "VelmorUSBAudioInputTransfers.h"

OSDefineMetaClassAndStructors(VelmorUSBAudioInputStream, VelmorUSBAudioStream2)

bool VelmorUSBAudioInputStream::initWithAudioEngine(IOAudioEngine* engine,
                                                    IOAudioStreamDirection direction,
                                                    UInt32 startChannelID,
                                                    const char* streamDescription,
                                                    OSDictionary* properties) {
  m_lock = IOLockAlloc();
  return m_lock && VelmorUSBAudioStream2::initWithAudioEngine(engine, direction, startChannelID,
                                                              streamDescription, properties);
}

void VelmorUSBAudioInputStream::free() {
  if (m_lock) IOLockFree(m_lock);
  m_lock = nullptr;
  VelmorUSBAudioStream2::free();
}

UInt32 VelmorUSBAudioInputStream::getCurrentSampleFrame() {
  if (!m_bytesPerSampleFrame) return 0;
  UInt32 offset = __atomic_load_n(&m_writeOffset, __ATOMIC_ACQUIRE);
  if (offset >= m_ringSize) offset -= m_ringSize;
  return offset / m_bytesPerSampleFrame;
}

bool VelmorUSBAudioInputStream::allocateSampleBuffer(UInt32 ringBytes) {
  return allocateRing(ringBytes, 0);
}

void VelmorUSBAudioInputStream::ringWritten(UInt32 writeOffset) {
  IOLockLock(m_lock);
  __atomic_store_n(&m_writeOffset, writeOffset, __ATOMIC_RELEASE);
  IOLockUnlock(m_lock);
}

void VelmorUSBAudioInputStream::transfersWrote(UInt32 writeOffset) {
  __atomic_store_n(&m_writeOffset, writeOffset, __ATOMIC_RELEASE);
}

IOLock* VelmorUSBAudioInputStream::getLock() const {
  auto* transfers = static_cast<VelmorUSBAudioInputTransfers*>(m_transfers);
  return transfers ? transfers->getStreamLock() : m_lock;
}

VelmorUSBAudioStream3* VelmorUSBAudioInputStream::createTransfers() {
  return VelmorUSBAudioInputTransfers::forStream(this);
}
