#pragma once
// A holder of one CF value that either owns it (releases it when replaced or
// destroyed) or borrows it. A copy of an owning holder owns its own reference.

#include <CoreFoundation/CoreFoundation.h>

template <typename CFObjectType>
class CACFObject {
 public:
  CACFObject() = default;
  explicit CACFObject(CFObjectType inObject, bool inWillRelease = true)
      : mCFObject(inObject), mWillRelease(inWillRelease) {}
  CACFObject(const CACFObject& inOther)
      : mCFObject(inOther.mCFObject), mWillRelease(inOther.mWillRelease) {
    Retain();
  }
  CACFObject& operator=(const CACFObject& inOther) {
    if (this != &inOther) {
      CACFObject copy(inOther);
      Swap(copy);
    }
    return *this;
  }
  ~CACFObject() { Release(); }

  // Drops the value held and takes this one.
  void Set(CFObjectType inObject, bool inWillRelease = true) {
    Release();
    mCFObject = inObject;
    mWillRelease = inWillRelease;
  }
  CFObjectType GetCFObject() const { return mCFObject; }
  bool IsValid() const { return mCFObject != nullptr; }
  bool WillRelease() const { return mWillRelease; }
  // Empties the holder, releasing the value when it owns it.
  void Release() {
    if (mWillRelease && mCFObject) CFRelease(mCFObject);
    mCFObject = nullptr;
  }

 private:
  void Retain() {
    if (mWillRelease && mCFObject) CFRetain(mCFObject);
  }
  void Swap(CACFObject& inOther) {
    CFObjectType object = mCFObject;
    bool willRelease = mWillRelease;
    mCFObject = inOther.mCFObject;
    mWillRelease = inOther.mWillRelease;
    inOther.mCFObject = object;
    inOther.mWillRelease = willRelease;
  }

  CFObjectType mCFObject = nullptr;
  bool mWillRelease = true;
};

using CACFType = CACFObject<CFTypeRef>;
