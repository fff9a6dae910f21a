#pragma once
// The object model behind every CF reference: one C++ base with an atomic
// reference count, a type id and the equality, hash and description hooks
// that CFEqual, CFHash and CFCopyDescription dispatch to.

#include <CoreFoundation/CFBase.h>

#include <atomic>
#include <string>

namespace cf {

// Fixed type ids; CF<Type>GetTypeID() answers these.
enum TypeID : CFTypeID {
  kTypeNull = 1,
  kTypeAllocator,
  kTypeString,
  kTypeNumber,
  kTypeBoolean,
  kTypeData,
  kTypeDate,
  kTypeArray,
  kTypeDictionary,
  kTypeUUID,
  kTypeURL,
  kTypeBundle,
  kTypeRunLoop,
  kTypeRunLoopSource,
  kTypeRunLoopTimer,
  kTypeMachPort,
  kTypeError,
};

class Object {
 public:
  explicit Object(CFTypeID typeID) : typeID_(typeID) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  CFTypeID typeID() const { return typeID_; }

  // Called only with another object of the same type id.
  virtual bool equals(const Object& other) const { return this == &other; }
  virtual CFHashCode hash() const { return reinterpret_cast<CFHashCode>(this); }
  virtual std::string describe() const;

  void retain() const;
  // True when this was the last reference and the object is gone.
  bool release() const;
  CFIndex retainCount() const;

  // Constants (CFSTR strings, kCFBooleanTrue, kCFNull ...) never die.
  void makeImmortal() { immortal_ = true; }

 private:
  const CFTypeID typeID_;
  mutable std::atomic<CFIndex> refCount_{1};
  bool immortal_ = false;
};

inline const Object* object(CFTypeRef ref) {
  return static_cast<const Object*>(ref);
}

// Downcast a reference after checking its type id; null when it is of another type.
template <typename T>
const T* as(CFTypeRef ref, CFTypeID typeID) {
  if (ref == nullptr || object(ref)->typeID() != typeID) return nullptr;
  return static_cast<const T*>(object(ref));
}

template <typename T>
T* asMutable(CFTypeRef ref, CFTypeID typeID) {
  return const_cast<T*>(as<T>(ref, typeID));
}

// True when range lies inside [0, count).
inline bool validRange(CFRange range, CFIndex count) {
  return range.location >= 0 && range.length >= 0 && range.location <= count &&
         range.length <= count - range.location;
}

// Retain and release callbacks of the CF-type collection callbacks.
inline const void* retainValue(CFAllocatorRef, const void* value) {
  return CFRetain(value);
}
inline void releaseValue(CFAllocatorRef, const void* value) {
  CFRelease(value);
}

// Makes an immortal constant object from a heap-allocated one.
template <typename T>
T* immortal(T* object) {
  object->makeImmortal();
  return object;
}

}  // namespace cf
