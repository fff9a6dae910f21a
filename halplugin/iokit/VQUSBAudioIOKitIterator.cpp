/*
 * Walks the IOKit registry through an iterator handle that the constructors get from a child,
 * parent or service query, while copying and assignment keep its reference count balanced through
 * one release flag.
 */
#include "VQUSBAudioIOKitIterator.h"

VQUSBAudioIOKitIterator::VQUSBAudioIOKitIterator(io_object_t inObject, const io_name_t inPlane) {
  if (IORegistryEntryGetChildIterator(inObject, inPlane, &mIterator) != kIOReturnSuccess) {
    mIterator = 0;
  }
}

VQUSBAudioIOKitIterator::VQUSBAudioIOKitIterator(io_object_t inObject, const io_name_t inPlane,
                                                 bool) {
  if (IORegistryEntryGetParentIterator(inObject, inPlane, &mIterator) != kIOReturnSuccess) {
    mIterator = 0;
  }
}

VQUSBAudioIOKitIterator::VQUSBAudioIOKitIterator(CFDictionaryRef inMatchingDictionary) {
  if (IOServiceGetMatchingServices(kIOMasterPortDefault, inMatchingDictionary, &mIterator) !=
      kIOReturnSuccess) {
    mIterator = 0;
  }
}

// Both holders share one kernel iterator, so advancing either copy moves the position of both.
VQUSBAudioIOKitIterator::VQUSBAudioIOKitIterator(const VQUSBAudioIOKitIterator& inOther)
    : mIterator(inOther.mIterator), mWillRelease(inOther.mWillRelease) {
  if (mWillRelease) Retain();
}

VQUSBAudioIOKitIterator& VQUSBAudioIOKitIterator::operator=(
    const VQUSBAudioIOKitIterator& inOther) {
  // Without this check, Release would zero the handle before it could be copied back.
  if (this == &inOther) return *this;
  Release();
  mIterator = inOther.mIterator;
  mWillRelease = inOther.mWillRelease;
  if (mWillRelease) Retain();
  return *this;
}

// The added reference leaves the caller's own intact, unlike the constructor that takes a handle
// and a flag.
VQUSBAudioIOKitIterator& VQUSBAudioIOKitIterator::operator=(io_iterator_t inIterator) {
  Release();
  mIterator = inIterator;
  if (mWillRelease) Retain();
  return *this;
}

void VQUSBAudioIOKitIterator::Release() {
  if (mWillRelease && mIterator) IOObjectRelease(mIterator);
  mIterator = 0;
}
