#pragma once
// The root object: a reference count that retain, release and autorelease
// change, as Foundation's manual reference counting does. A new object holds
// one reference for its maker.

#include <atomic>
#include <cstddef>
#include <cstdint>

typedef bool BOOL;
constexpr BOOL YES = true;
constexpr BOOL NO = false;
typedef long NSInteger;
typedef unsigned long NSUInteger;
typedef double CGFloat;
typedef double NSTimeInterval;
typedef uint16_t unichar;

class NSObject;
typedef NSObject* id;

// An action message: a method of the target that takes the sender.
typedef void (NSObject::*SEL)(id sender);

class NSObject {
 public:
  NSObject() = default;
  NSObject(const NSObject&) = delete;
  NSObject& operator=(const NSObject&) = delete;

  NSObject* retain();
  // The last release deletes the object.
  void release();
  // Released when the innermost autorelease pool of this thread drains.
  NSObject* autorelease();
  NSUInteger retainCount() const;

 protected:
  virtual ~NSObject() = default;

 private:
  std::atomic<NSUInteger> retainCount_{1};
};

// The selector of a method of a subclass, as an action message.
template <class Class>
SEL ns_selector(void (Class::*method)(id)) {
  return static_cast<SEL>(method);
}

// Retains the new object before it releases the old one, so assigning the
// held object to itself keeps it.
template <class T>
void ns_assign(T*& holder, T* object) {
  if (object != nullptr) object->retain();
  if (holder != nullptr) holder->release();
  holder = object;
}
