/*
 * Reads typed values from an IOKit registry entry and talks to its driver over a user-client
 * connection. The typed reads go through CacheProperties, which replaces the dictionary snapshot,
 * and then check the type before converting or retaining the value. OpenConnection must succeed
 * before a notification port, memory mapping or method call has any effect. Mapping and method
 * calls also stop once the service is marked terminated, while unmapping and closing still work.
 * Reset ends both halves, closing the connection before giving up the object.
 */
#include "VQUSBAudioIOKitObject.h"

#include <CAException.h>
#include <CoreAudio/AudioServerPlugIn.h>
#include <IOKit/IOKitKeys.h>
#include <mach/mach.h>

#include "VQUSBAudioIOKitIterator.h"

// With no object to reload from, CacheProperties returns early, so this dictionary stays in place
// for every read until the holder is reassigned, released or told that its properties changed.
VQUSBAudioIOKitObject::VQUSBAudioIOKitObject(CFDictionaryRef inProperties)
    : mProperties(inProperties), mServiceIsAlive(false) {
  if (mProperties) CFRetain(mProperties);
}

VQUSBAudioIOKitObject::VQUSBAudioIOKitObject(const VQUSBAudioIOKitObject& inOther)
    : mObject(inOther.mObject),
      mProperties(inOther.mProperties),
      mPropertiesWillRelease(inOther.mPropertiesWillRelease),
      mAlwaysLoadPropertiesFromRegistry(inOther.mAlwaysLoadPropertiesFromRegistry),
      mServiceIsAlive(inOther.mServiceIsAlive) {
  // Each copy releases the object and dictionary itself, so both need their own reference here.
  if (mObject) IOObjectRetain(mObject);
  if (mProperties && mPropertiesWillRelease) CFRetain(mProperties);
}

// Ownership of the caller's reference moves in, which lets a result of the iterator's Next be
// assigned directly. The alive flag is set again because it described the previous object.
VQUSBAudioIOKitObject& VQUSBAudioIOKitObject::operator=(io_object_t inObject) {
  Reset();
  mObject = inObject;
  mServiceIsAlive = true;
  return *this;
}

VQUSBAudioIOKitObject& VQUSBAudioIOKitObject::operator=(const VQUSBAudioIOKitObject& inOther) {
  // Self-assignment would otherwise reset the holder and lose the very object and dictionary about
  // to be copied.
  if (this == &inOther) return *this;
  *this = inOther.mObject;
  // The raw-object assignment adds no reference, so this one balances the release the holder makes
  // later.
  if (mObject) IOObjectRetain(mObject);
  mProperties = inOther.mProperties;
  mPropertiesWillRelease = inOther.mPropertiesWillRelease;
  if (mProperties && mPropertiesWillRelease) CFRetain(mProperties);
  return *this;
}

VQUSBAudioIOKitObject::~VQUSBAudioIOKitObject() {
  Reset();
}

void VQUSBAudioIOKitObject::Reset() {
  CloseConnection();
  if (mObject) IOObjectRelease(mObject);
  mObject = 0;
  DropCache();
}

void VQUSBAudioIOKitObject::DropCache() {
  if (mProperties && mPropertiesWillRelease) CFRelease(mProperties);
  mProperties = nullptr;
  // The next dictionary cached is one this class creates and therefore owns, so the flag returns
  // to true.
  mPropertiesWillRelease = true;
}

void VQUSBAudioIOKitObject::PropertiesChanged() {
  DropCache();
}

void VQUSBAudioIOKitObject::CacheProperties() {
  // The reload-always flag defeats the cached-dictionary shortcut, so with an object present each
  // call fetches a new snapshot.
  if (!mObject || (mProperties && !mAlwaysLoadPropertiesFromRegistry)) return;
  // Dropping first means a failed fetch leaves no dictionary, and reads then report a missing key
  // instead of a stale value.
  DropCache();
  CFMutableDictionaryRef properties = nullptr;
  if (IORegistryEntryCreateCFProperties(mObject, &properties, kCFAllocatorDefault, 0) ==
      kIOReturnSuccess) {
    mProperties = properties;
  }
}

void VQUSBAudioIOKitObject::Retain() {
  if (mObject) IOObjectRetain(mObject);
}

// Unlike Reset, this leaves an open connection alone; a later assignment or the destructor closes
// it.
void VQUSBAudioIOKitObject::Release() {
  if (mObject) IOObjectRelease(mObject);
  mObject = 0;
  DropCache();
}

io_object_t VQUSBAudioIOKitObject::CopyObject() const {
  if (mObject) IOObjectRetain(mObject);
  return mObject;
}

// The result belongs to the cached dictionary, and the next read may free that dictionary. Callers
// must convert or retain the value before reading another key.
CFTypeRef VQUSBAudioIOKitObject::CachedValue(CFStringRef inKey, CFTypeID inType) {
  CacheProperties();
  if (!mProperties || !inKey) return nullptr;
  CFTypeRef value = CFDictionaryGetValue(mProperties, inKey);
  return value && CFGetTypeID(value) == inType ? value : nullptr;
}

bool VQUSBAudioIOKitObject::CachedNumber(CFStringRef inKey, SInt64& outValue) {
  auto number = static_cast<CFNumberRef>(CachedValue(inKey, CFNumberGetTypeID()));
  // CFNumberGetValue returns false for a lossy conversion, so a stored 2.5 counts as no number.
  // Callers pass a local variable, which keeps their own output untouched on failure.
  return number && CFNumberGetValue(number, kCFNumberSInt64Type, &outValue);
}

bool VQUSBAudioIOKitObject::HasProperty(CFStringRef inKey) {
  CacheProperties();
  return mProperties && inKey && CFDictionaryContainsKey(mProperties, inKey);
}

CFDictionaryRef VQUSBAudioIOKitObject::CopyProperties() {
  CacheProperties();
  if (mProperties) CFRetain(mProperties);
  return mProperties;
}

// Accepts a real boolean first and falls back to a number, where 0 is false and any other value,
// such as 2 or -1, is true. The fallback loads the registry dictionary a second time.
bool VQUSBAudioIOKitObject::CopyProperty_bool(CFStringRef inKey, bool& outValue) {
  if (auto boolean = static_cast<CFBooleanRef>(CachedValue(inKey, CFBooleanGetTypeID()))) {
    outValue = CFBooleanGetValue(boolean);
    return true;
  }
  SInt64 number = 0;
  if (!CachedNumber(inKey, number)) return false;
  outValue = number != 0;
  return true;
}

bool VQUSBAudioIOKitObject::CopyProperty_SInt32(CFStringRef inKey, SInt32& outValue) {
  SInt64 number = 0;
  if (!CachedNumber(inKey, number)) return false;
  // Keeps the low 32 bits without a range check: a stored 4294967295 becomes -1.
  outValue = static_cast<SInt32>(number);
  return true;
}

bool VQUSBAudioIOKitObject::CopyProperty_UInt32(CFStringRef inKey, UInt32& outValue) {
  SInt64 number = 0;
  if (!CachedNumber(inKey, number)) return false;
  // The same narrowing without a sign: a stored -1 becomes 4294967295.
  outValue = static_cast<UInt32>(number);
  return true;
}

bool VQUSBAudioIOKitObject::CopyProperty_UInt64(CFStringRef inKey, UInt64& outValue) {
  SInt64 number = 0;
  if (!CachedNumber(inKey, number)) return false;
  // A negative 64-bit value wraps to the upper half of the unsigned range, so the bit pattern is
  // kept.
  outValue = static_cast<UInt64>(number);
  return true;
}

bool VQUSBAudioIOKitObject::CopyProperty_Fixed32(CFStringRef inKey, Float32& outValue) {
  SInt64 number = 0;
  if (!CachedNumber(inKey, number)) return false;
  // Narrowing to signed 32 bits comes first so that the sign survives: 98304 gives 1.5, and
  // 4294934528 becomes -32768 and gives -0.5.
  outValue = static_cast<Float32>(static_cast<SInt32>(number) / 65536.0);
  return true;
}

bool VQUSBAudioIOKitObject::CopyProperty_Fixed64(CFStringRef inKey, Float64& outValue) {
  SInt64 number = 0;
  if (!CachedNumber(inKey, number)) return false;
  // One unit is 2 to the power 32, so 6442450944 gives 1.5.
  outValue = static_cast<Float64>(number) / 4294967296.0;
  return true;
}

namespace {

// Adds the reference that keeps a borrowed value alive after the cache is dropped. A null value
// returns false and leaves the output as it was.
template <typename Ref>
bool Retained(CFTypeRef inValue, Ref& outValue) {
  if (!inValue) return false;
  outValue = static_cast<Ref>(CFRetain(inValue));
  return true;
}

}  // namespace

bool VQUSBAudioIOKitObject::CopyProperty_CFString(CFStringRef inKey, CFStringRef& outValue) {
  return Retained(CachedValue(inKey, CFStringGetTypeID()), outValue);
}

bool VQUSBAudioIOKitObject::CopyProperty_CFArray(CFStringRef inKey, CFArrayRef& outValue) {
  return Retained(CachedValue(inKey, CFArrayGetTypeID()), outValue);
}

bool VQUSBAudioIOKitObject::CopyProperty_CFDictionary(CFStringRef inKey,
                                                      CFDictionaryRef& outValue) {
  return Retained(CachedValue(inKey, CFDictionaryGetTypeID()), outValue);
}

// Looks the key up directly because CachedValue insists on one type, and here any type is
// accepted.
bool VQUSBAudioIOKitObject::CopyProperty_CFType(CFStringRef inKey, CFTypeRef& outValue) {
  CacheProperties();
  if (!mProperties || !inKey) return false;
  return Retained(CFDictionaryGetValue(mProperties, inKey), outValue);
}

bool VQUSBAudioIOKitObject::CopyProperty_CACFString(CFStringRef inKey, CACFString& outValue) {
  CFStringRef value = nullptr;
  if (!CopyProperty_CFString(inKey, value)) return false;
  // The reference obtained above passes to the holder, so there is no matching CFRelease here.
  outValue.Set(value);
  return true;
}

bool VQUSBAudioIOKitObject::CopyProperty_CACFArray(CFStringRef inKey, CACFArray& outValue) {
  CFArrayRef value = nullptr;
  if (!CopyProperty_CFArray(inKey, value)) return false;
  outValue.Set(value);
  return true;
}

bool VQUSBAudioIOKitObject::CopyProperty_CACFDictionary(CFStringRef inKey,
                                                        CACFDictionary& outValue) {
  CFDictionaryRef value = nullptr;
  if (!CopyProperty_CFDictionary(inKey, value)) return false;
  outValue.Set(value);
  return true;
}

bool VQUSBAudioIOKitObject::CopyProperty_CACFType(CFStringRef inKey, CACFType& outValue) {
  CFTypeRef value = nullptr;
  if (!CopyProperty_CFType(inKey, value)) return false;
  outValue.Set(value);
  return true;
}

void VQUSBAudioIOKitObject::CopyProperty_CACFString(io_object_t inObject, CFStringRef inKey,
                                                    CACFString& outValue) {
  CFTypeRef value = IORegistryEntryCreateCFProperty(inObject, inKey, kCFAllocatorDefault, 0);
  // The registry call returns an owned value, so one of the wrong type has to be released before
  // it is discarded.
  if (value && CFGetTypeID(value) != CFStringGetTypeID()) {
    CFRelease(value);
    value = nullptr;
  }
  // Runs on failure too, replacing earlier contents with null, whereas the member reads leave
  // their output alone.
  outValue.Set(static_cast<CFStringRef>(value));
}

io_object_t VQUSBAudioIOKitObject::CopyChildByClassName(io_object_t inParent,
                                                        const io_name_t inClassName) {
  if (!inParent) return 0;
  VQUSBAudioIOKitIterator children(inParent, kIOServicePlane);
  VQUSBAudioIOKitObject child;
  // Each assignment adopts the reference from Next and releases the previous child, so rejected
  // children do not leak. Next returns 0 at the end, which makes the holder invalid and stops the
  // loop.
  for (child = children.Next(); child.IsValid(); child = children.Next()) {
    // The local holder drops its reference on return, so the caller receives an added one.
    if (child.ConformsTo(inClassName)) return child.CopyObject();
  }
  return 0;
}

void VQUSBAudioIOKitObject::OpenConnection(UInt32 inConnectionType) {
  // An open connection is kept even if a different connection type is requested; close it first to
  // switch.
  if (!mObject || mConnection) return;
  kern_return_t result = IOServiceOpen(mObject, mach_task_self(), inConnectionType, &mConnection);
  if (result != kIOReturnSuccess) {
    mConnection = 0;
    throw CAException(result);
  }
}

void VQUSBAudioIOKitObject::CloseConnection() {
  if (!mConnection) return;
  IOServiceClose(mConnection);
  // Zeroing the handle makes a second close harmless and allows a later open.
  mConnection = 0;
}

void VQUSBAudioIOKitObject::SetConnectionNotificationPort(UInt32 inType, mach_port_t inPort,
                                                          void* inReference) {
  if (!mConnection) return;
  kern_return_t result = IOConnectSetNotificationPort(mConnection, inType, inPort,
                                                      reinterpret_cast<uintptr_t>(inReference));
  // A failure while clearing the port is ignored, so teardown can continue.
  if (result != kIOReturnSuccess && inPort != MACH_PORT_NULL) throw CAException(result);
}

void* VQUSBAudioIOKitObject::MapMemory(UInt32 inType, IOOptionBits inOptions, UInt32& outSize) {
  if (!mConnection || !mServiceIsAlive) return nullptr;
  mach_vm_address_t address = 0;
  mach_vm_size_t size = 0;
  kern_return_t result =
      IOConnectMapMemory64(mConnection, inType, mach_task_self(), &address, &size, inOptions);
  if (result != kIOReturnSuccess) throw CAException(result);
  if (address == 0) throw CAException(kAudioHardwareIllegalOperationError);
  // The size is narrowed to 32 bits and written after both checks, so a throw leaves the caller's
  // value unchanged.
  outSize = static_cast<UInt32>(size);
  return reinterpret_cast<void*>(address);
}

void VQUSBAudioIOKitObject::ReleaseMemory(void* inMemory, UInt32 inType) {
  // Unmapping needs the connection, so call this before CloseConnection; afterwards it does
  // nothing. The alive flag is not consulted, so memory can still be unmapped after the service
  // terminates.
  if (!inMemory || !mConnection) return;
  IOConnectUnmapMemory64(mConnection, inType, mach_task_self(),
                         reinterpret_cast<mach_vm_address_t>(inMemory));
}

kern_return_t VQUSBAudioIOKitObject::CallMethod(UInt32 inSelector, const UInt64* inScalarInputs,
                                                UInt32 inNumberScalarInputs,
                                                const void* inStructInput, size_t inStructInputSize,
                                                UInt64* ioScalarOutputs,
                                                UInt32* ioNumberScalarOutputs,
                                                void* outStructOutput, size_t* ioStructOutputSize) {
  // This early return leaves the output buffers and counts untouched. Callers can therefore
  // receive either this audio status or a kernel code from the call below.
  if (!mConnection || !mServiceIsAlive) return kAudioHardwareNotRunningError;
  return IOConnectCallMethod(mConnection, inSelector, inScalarInputs, inNumberScalarInputs,
                             inStructInput, inStructInputSize, ioScalarOutputs,
                             ioNumberScalarOutputs, outStructOutput, ioStructOutputSize);
}
