#pragma once
// One IOKit registry object (a service or registry entry) and, optionally,
// one user-client connection to it. The holder owns one IOKit reference to
// the object. Member property reads reload the whole registry dictionary
// first (the reload-always flag is never cleared) and leave the output
// untouched unless the key holds a value of the expected type. Not locked:
// one owner at a time.

#include <CACFArray.h>
#include <CACFDictionary.h>
#include <CACFString.h>
#include <IOKit/IOKitLib.h>

class VQUSBAudioIOKitObject {
 public:
  VQUSBAudioIOKitObject() = default;
  // Takes over the caller's reference.
  explicit VQUSBAudioIOKitObject(io_object_t inObject) : mObject(inObject) {}
  // No object: answers from the dictionary, which it retains.
  explicit VQUSBAudioIOKitObject(CFDictionaryRef inProperties);
  // The same object with a reference added and the same cache; no connection.
  VQUSBAudioIOKitObject(const VQUSBAudioIOKitObject& inOther);
  // Closes the connection, drops the old object and cache, takes the new
  // object without adding a reference.
  VQUSBAudioIOKitObject& operator=(io_object_t inObject);
  VQUSBAudioIOKitObject& operator=(const VQUSBAudioIOKitObject& inOther);
  virtual ~VQUSBAudioIOKitObject();

  // Drops the cache, so the next read reloads it.
  virtual void PropertiesChanged();
  virtual void CacheProperties();
  virtual void Retain();
  // Drops the reference, empties the holder and drops the cache.
  virtual void Release();

  io_object_t GetObject() const { return mObject; }
  // With a reference the caller owns.
  io_object_t CopyObject() const;
  bool IsValid() const { return mObject != 0; }
  bool IsEqualTo(io_object_t inObject) const { return IOObjectIsEqualTo(mObject, inObject); }
  bool ConformsTo(const io_name_t inClassName) const {
    return IOObjectConformsTo(mObject, inClassName);
  }
  bool IsServiceAlive() const { return mServiceIsAlive; }
  void ServiceWasTerminated() { mServiceIsAlive = false; }

  bool HasProperty(CFStringRef inKey);
  // Retained for the caller, or null.
  CFDictionaryRef CopyProperties();
  bool CopyProperty_bool(CFStringRef inKey, bool& outValue);
  bool CopyProperty_SInt32(CFStringRef inKey, SInt32& outValue);
  bool CopyProperty_UInt32(CFStringRef inKey, UInt32& outValue);
  bool CopyProperty_UInt64(CFStringRef inKey, UInt64& outValue);
  // A signed 32-bit number as 16.16 fixed point.
  bool CopyProperty_Fixed32(CFStringRef inKey, Float32& outValue);
  // A 64-bit number as 32.32 fixed point.
  bool CopyProperty_Fixed64(CFStringRef inKey, Float64& outValue);
  // Retained for the caller.
  bool CopyProperty_CFString(CFStringRef inKey, CFStringRef& outValue);
  bool CopyProperty_CFArray(CFStringRef inKey, CFArrayRef& outValue);
  bool CopyProperty_CFDictionary(CFStringRef inKey, CFDictionaryRef& outValue);
  bool CopyProperty_CFType(CFStringRef inKey, CFTypeRef& outValue);
  // Owned by the holder that receives it.
  bool CopyProperty_CACFString(CFStringRef inKey, CACFString& outValue);
  bool CopyProperty_CACFArray(CFStringRef inKey, CACFArray& outValue);
  bool CopyProperty_CACFDictionary(CFStringRef inKey, CACFDictionary& outValue);
  bool CopyProperty_CACFType(CFStringRef inKey, CACFType& outValue);

  // One registry read of a bare object: the string, or an empty holder when
  // the key is missing or not a string.
  static void CopyProperty_CACFString(io_object_t inObject, CFStringRef inKey,
                                      CACFString& outValue);
  // The first direct child in the IOService plane that conforms, with a
  // reference the caller owns; 0 when none does or the parent is 0.
  static io_object_t CopyChildByClassName(io_object_t inParent, const io_name_t inClassName);

  // Opens one when there is an object and no connection; throws the kernel's
  // code when the open fails.
  void OpenConnection(UInt32 inConnectionType);
  bool IsConnectionOpen() const { return mConnection != 0; }
  void CloseConnection();
  // Throws the kernel's code when setting a port fails; clearing (port 0)
  // never throws.
  void SetConnectionNotificationPort(UInt32 inType, mach_port_t inPort, void* inReference);
  // Null, size untouched, without a connection or once the service is gone;
  // throws the kernel's code on failure and 'nope' for a null address.
  void* MapMemory(UInt32 inType, IOOptionBits inOptions, UInt32& outSize);
  void ReleaseMemory(void* inMemory, UInt32 inType);
  // 'stop' without a connection or once the service is gone; never throws.
  kern_return_t CallMethod(UInt32 inSelector, const UInt64* inScalarInputs,
                           UInt32 inNumberScalarInputs, const void* inStructInput,
                           size_t inStructInputSize, UInt64* ioScalarOutputs,
                           UInt32* ioNumberScalarOutputs, void* outStructOutput,
                           size_t* ioStructOutputSize);

 private:
  // The cached value of the key when it has the type, else null; borrowed.
  CFTypeRef CachedValue(CFStringRef inKey, CFTypeID inType);
  // The cached number of the key as a 64-bit value.
  bool CachedNumber(CFStringRef inKey, SInt64& outValue);
  void DropCache();
  void Reset();

  io_object_t mObject = 0;
  io_connect_t mConnection = 0;
  CFDictionaryRef mProperties = nullptr;
  bool mPropertiesWillRelease = true;
  bool mAlwaysLoadPropertiesFromRegistry = true;
  bool mServiceIsAlive = true;
};
