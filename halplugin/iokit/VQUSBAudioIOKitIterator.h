#pragma once
// One IOKit iterator; the will-release flag says whether the holder releases
// it when destroyed or reassigned; a copy or assignment adds a reference only
// when it will release it, so the counts balance. A failing IOKit call
// leaves it 0.

#include <IOKit/IOKitLib.h>

class VQUSBAudioIOKitIterator {
 public:
  VQUSBAudioIOKitIterator() = default;
  VQUSBAudioIOKitIterator(io_iterator_t inIterator, bool inWillRelease)
      : mIterator(inIterator), mWillRelease(inWillRelease) {}
  // The object's children in the plane.
  VQUSBAudioIOKitIterator(io_object_t inObject, const io_name_t inPlane);
  // The object's parents in the plane; the flag only picks this form.
  VQUSBAudioIOKitIterator(io_object_t inObject, const io_name_t inPlane, bool inParents);
  // The services that match; the dictionary is consumed.
  explicit VQUSBAudioIOKitIterator(CFDictionaryRef inMatchingDictionary);
  VQUSBAudioIOKitIterator(const VQUSBAudioIOKitIterator& inOther);
  VQUSBAudioIOKitIterator& operator=(const VQUSBAudioIOKitIterator& inOther);
  VQUSBAudioIOKitIterator& operator=(io_iterator_t inIterator);
  ~VQUSBAudioIOKitIterator() { Release(); }

  // A reference the caller owns; 0 at the end.
  io_object_t Next() { return mIterator ? IOIteratorNext(mIterator) : 0; }
  bool IsValid() const { return mIterator != 0; }
  io_iterator_t GetIterator() const { return mIterator; }
  void SetWillRelease(bool inWillRelease) { mWillRelease = inWillRelease; }
  void Retain() {
    if (mIterator) IOObjectRetain(mIterator);
  }
  // Only when the will-release flag is set.
  void Release();

 private:
  io_iterator_t mIterator = 0;
  bool mWillRelease = true;
};
