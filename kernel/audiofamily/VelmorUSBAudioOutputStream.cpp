#include "VelmorUSBAudioOutputStream.h"

#include "VelmorUSBAudioOutputTransfers.h"

OSDefineMetaClassAndStructors(VelmorUSBAudioOutputStream, VelmorUSBAudioStream2)

UInt32 VelmorUSBAudioOutputStream::getCurrentSampleFrame() {
  if (!m_bytesPerSampleFrame) return 0;
  UInt32 position = __atomic_load_n(&m_currentPosition, __ATOMIC_ACQUIRE);
  if (position >= m_ringSize) position -= m_ringSize;
  return position / m_bytesPerSampleFrame;
}

bool VelmorUSBAudioOutputStream::allocateSampleBuffer(UInt32 ringBytes, UInt32 extensionBytes) {
  m_extension.reset(extensionBytes);
  __atomic_store_n(&m_currentPosition, 0, __ATOMIC_RELEASE);
  return allocateRing(ringBytes, extensionBytes);
}

void VelmorUSBAudioOutputStream::listSubmitted(UInt32 listStart, UInt32 listBytes) {
  m_extension.listSubmitted(m_ring, m_ringSize, listStart, listBytes);
}

void VelmorUSBAudioOutputStream::setTransferredPosition(UInt32 position) {
  __atomic_store_n(&m_currentPosition, position, __ATOMIC_RELEASE);
}

VelmorUSBAudioStream3* VelmorUSBAudioOutputStream::createTransfers() {
  return VelmorUSBAudioOutputTransfers::forStream(this);
}

void VelmorUSBAudioOutputStream::ringReplaced(UInt32 extensionBytes) {
  m_extension.reset(extensionBytes);
  __atomic_store_n(&m_currentPosition, 0, __ATOMIC_RELEASE);
}
