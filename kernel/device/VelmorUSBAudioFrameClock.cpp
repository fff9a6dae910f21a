/*
 * Relates USB frame numbers to host time. sample() catches the moment the frame number changes,
 * makes that frame the new reference and feeds the measured frame length to a filter;
 * calcTimeStamp() extrapolates from the reference with the filtered length. These two and clear()
 * share their state under one lock, so init() must have succeeded first. A reference frame of 0
 * means there is none yet.
 */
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
  lock_ = IOLockAlloc();
  return lock_ != nullptr;
}

void VelmorUSBAudioFrameClock::free() {
  if (lock_) IOLockFree(lock_);
  lock_ = nullptr;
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
  // A slow read or an exhausted wait leaves the time of the edge too uncertain for a reference.
  if (!settled || after >= deadline || after - before > kMaxReadNanos) return kIOReturnError;
  if (frame) *frame = previous;
  if (time) *time = after;
  return kIOReturnSuccess;
}

bool VelmorUSBAudioFrameClock::sample(IOUSBHostDevice* device) {
  const bool first = referenceFrame_ == 0;
  UInt64 frame = 0;
  UInt64 time = 0;
  bool sampled = false;
  // The first reference gets up to five tries; later a miss just leaves the previous reference in
  // use.
  for (int i = 0; i < (first ? kReferenceTries : 1) && !sampled; ++i) {
    sampled = getCurrentFrameNumber(device, &frame, &time, true) == kIOReturnSuccess;
  }
  UInt64 nanos = 0;
  if (sampled) absolutetime_to_nanoseconds(time, &nanos);
  IOLockLock(lock_);
  if (first) {
    nanosPerFrameFilter_.initialize(kNanosPerFrame);
    if (sampled) nanosPerFrame_ = kNanosPerFrame;
  } else if (sampled) {
    // 100 frames in 100,010,000 ns give 1,000,100 ns per frame. If the frame number did not
    // advance, the unsigned difference would be zero or wrap, so the nominal length is used.
    const UInt64 perFrame = frame > referenceFrame_
                                ? (nanos - referenceTimeNanos_) / (frame - referenceFrame_)
                                : kNanosPerFrame;
    nanosPerFrame_ = nanosPerFrameFilter_.calcurate(perFrame);
  }
  if (sampled) {
    referenceFrame_ = frame;
    referenceTimeNanos_ = nanos;
    lastFrame_ = frame;
    lastFrameTime_ = time;
  }
  IOLockUnlock(lock_);
  return sampled;
}

void VelmorUSBAudioFrameClock::clear() {
  IOLockLock(lock_);
  lastFrame_ = 0;
  lastFrameTime_ = 0;
  referenceFrame_ = 0;
  referenceTimeNanos_ = 0;
  nanosPerFrame_ = 0;
  IOLockUnlock(lock_);
}

UInt64 VelmorUSBAudioFrameClock::calcTimeStamp(UInt64 frame, UInt32 position, UInt32 units) {
  IOLockLock(lock_);
  if (referenceFrame_ == 0) {
    IOLockUnlock(lock_);
    return velmorUptimeNanos();
  }
  // Signed, so a frame before the reference gets an earlier time.
  const auto frames = static_cast<SInt64>(frame - referenceFrame_);
  UInt64 stamp =
      referenceTimeNanos_ + static_cast<UInt64>(frames * static_cast<SInt64>(nanosPerFrame_));
  // With position 2 of 8 units and 1,000,000 ns per frame, 6 * 1,000,000 / 8 = 750,000 ns come
  // off. position must not exceed units, as the difference is unsigned; with units of 0 the
  // division is skipped.
  if (units) stamp -= static_cast<UInt64>(units - position) * nanosPerFrame_ / units;
  IOLockUnlock(lock_);
  return stamp;
}
