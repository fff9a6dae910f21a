#include "VelmorUSBAudioFrameClock.h"

#include <IOKit/IOLib.h>
#include <kern/clock.h>

#include "VelmorUptime.h"

namespace {

constexpr UInt64 kNanosPerFrame = 1'000'000;
constexpr UInt64 kEdgeWaitNanos = 1'100'000;
constexpr UInt64 kMaxReadNanos = 10'000;
constexpr int kSettleReads = 10;
constexpr int kReferenceTries = 5;

UInt64 uptime() {
  UInt64 now = 0;
  clock_get_uptime(&now);
  return now;
}

}  // namespace

bool VelmorUSBAudioFrameClock::init() {
  m_lock = IOLockAlloc();
  return m_lock != nullptr;
}

void VelmorUSBAudioFrameClock::free() {
  if (m_lock) IOLockFree(m_lock);
  m_lock = nullptr;
}

IOReturn VelmorUSBAudioFrameClock::getCurrentFrameNumber(IOUSBHostDevice* device, UInt64* frame,
                                                         UInt64* time, bool waitForEdge) {
  if (!device) return kIOReturnError;
  if (!waitForEdge) {
    AbsoluteTime readTime = 0;
    const UInt64 number = device->getFrameNumber(&readTime);
    if (frame) *frame = number;
    if (time) *time = readTime;
    return kIOReturnSuccess;
  }
  // A frame number of 0 is the host's answer for a device that is gone; its
  // frame clock does not advance, so there is no edge to wait for.
  const UInt64 first = device->getFrameNumber();
  if (first == 0) return kIOReturnNoDevice;
  const UInt64 deadline = uptime() + kEdgeWaitNanos;
  UInt64 before = 0;
  UInt64 after = 0;
  UInt64 number = first;
  do {
    before = uptime();
    number = device->getFrameNumber();
    after = uptime();
  } while (number == first && after < deadline);
  if (number == 0) return kIOReturnNoDevice;
  bool settled = false;
  UInt64 previous = number;
  for (int i = 0; i < kSettleReads && !settled; ++i) {
    const UInt64 next = device->getFrameNumber();
    settled = next == previous;
    previous = next;
  }
  if (!settled || after >= deadline || after - before > kMaxReadNanos) return kIOReturnError;
  if (frame) *frame = previous;
  if (time) *time = after;
  return kIOReturnSuccess;
}

bool VelmorUSBAudioFrameClock::sample(IOUSBHostDevice* device) {
  const bool first = m_referenceFrame == 0;
  UInt64 frame = 0;
  UInt64 time = 0;
  bool sampled = false;
  for (int i = 0; i < (first ? kReferenceTries : 1) && !sampled; ++i) {
    sampled = getCurrentFrameNumber(device, &frame, &time, true) == kIOReturnSuccess;
  }
  UInt64 nanos = 0;
  if (sampled) absolutetime_to_nanoseconds(time, &nanos);
  IOLockLock(m_lock);
  if (first) {
    m_nanosPerFrameFilter.initialize(kNanosPerFrame);
    if (sampled) m_nanosPerFrame = kNanosPerFrame;
  } else if (sampled) {
    const UInt64 perFrame = frame > m_referenceFrame
                                ? (nanos - m_referenceTimeNanos) / (frame - m_referenceFrame)
                                : kNanosPerFrame;
    m_nanosPerFrame = m_nanosPerFrameFilter.calcurate(perFrame);
  }
  if (sampled) {
    m_referenceFrame = frame;
    m_referenceTimeNanos = nanos;
    m_lastFrame = frame;
    m_lastFrameTime = time;
  }
  IOLockUnlock(m_lock);
  return sampled;
}

void VelmorUSBAudioFrameClock::clear() {
  IOLockLock(m_lock);
  m_lastFrame = 0;
  m_lastFrameTime = 0;
  m_referenceFrame = 0;
  m_referenceTimeNanos = 0;
  m_nanosPerFrame = 0;
  IOLockUnlock(m_lock);
}

UInt64 VelmorUSBAudioFrameClock::calcTimeStamp(UInt64 frame, UInt32 position, UInt32 units) {
  IOLockLock(m_lock);
  if (m_referenceFrame == 0) {
    IOLockUnlock(m_lock);
    return velmorUptimeNanos();
  }
  const auto frames = static_cast<SInt64>(frame - m_referenceFrame);
  UInt64 stamp =
      m_referenceTimeNanos + static_cast<UInt64>(frames * static_cast<SInt64>(m_nanosPerFrame));
  if (units) stamp -= static_cast<UInt64>(units - position) * m_nanosPerFrame / units;
  IOLockUnlock(m_lock);
  return stamp;
}
