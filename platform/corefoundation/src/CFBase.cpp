/*
 * Implements the calls that work on every object type here: reference counting, equality, hashing
 * and description. The public functions settle null themselves, then turn the reference into a
 * cf::Object and dispatch to its methods, so a type changes its behaviour by overriding them. The
 * allocator and null singletons also live here; they are immortal, so retain and release leave
 * them alone.
 */
#include <CoreFoundation/CFString.h>

#include <cstdio>

#include "CFRuntime.h"

namespace cf {

std::string Object::describe() const {
  char text[64];
  std::snprintf(text, sizeof text, "<CFType %lu %p>", typeID_, static_cast<const void*>(this));
  return text;
}

void Object::retain() const {
  if (!immortal_) refCount_.fetch_add(1, std::memory_order_relaxed);
}

bool Object::release() const {
  if (immortal_) return false;
  // fetch_sub returns the count before the subtraction, so 1 means that this call dropped the last
  // reference. The acquire-release order makes writes by other releasing threads visible before
  // the delete.
  if (refCount_.fetch_sub(1, std::memory_order_acq_rel) != 1) return false;
  delete this;
  return true;
}

CFIndex Object::retainCount() const {
  return immortal_ ? CFIndex(0x7fffffffffffffff) : refCount_.load(std::memory_order_relaxed);
}

namespace {

struct Allocator final : Object {
  Allocator() : Object(kTypeAllocator) { makeImmortal(); }
};

struct Null final : Object {
  Null() : Object(kTypeNull) { makeImmortal(); }
  std::string describe() const override { return "<CFNull>"; }
};

// These are static objects, so a release that reached delete this would free storage that new did
// not return; makeImmortal rules that out.
const Allocator gDefaultAllocator;
const Allocator gNullAllocator;
const Null gNull;

}  // namespace
}  // namespace cf

const CFAllocatorRef kCFAllocatorDefault = nullptr;
const CFAllocatorRef kCFAllocatorSystemDefault =
    reinterpret_cast<CFAllocatorRef>(&cf::gDefaultAllocator);
const CFAllocatorRef kCFAllocatorMalloc = reinterpret_cast<CFAllocatorRef>(&cf::gDefaultAllocator);
const CFAllocatorRef kCFAllocatorNull = reinterpret_cast<CFAllocatorRef>(&cf::gNullAllocator);
const CFNullRef kCFNull = reinterpret_cast<CFNullRef>(&cf::gNull);

CFTypeRef CFRetain(CFTypeRef ref) {
  if (ref != nullptr) cf::object(ref)->retain();
  return ref;
}

void CFRelease(CFTypeRef ref) {
  if (ref != nullptr) cf::object(ref)->release();
}

CFIndex CFGetRetainCount(CFTypeRef ref) {
  return ref ? cf::object(ref)->retainCount() : 0;
}

CFTypeID CFGetTypeID(CFTypeRef ref) {
  return ref ? cf::object(ref)->typeID() : 0;
}

Boolean CFEqual(CFTypeRef a, CFTypeRef b) {
  // Two nulls are equal through this test. The type check below must precede equals, since
  // overrides cast the other object unchecked.
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  const cf::Object* left = cf::object(a);
  const cf::Object* right = cf::object(b);
  return left->typeID() == right->typeID() && left->equals(*right);
}

CFHashCode CFHash(CFTypeRef ref) {
  return ref ? cf::object(ref)->hash() : 0;
}

CFStringRef CFCopyDescription(CFTypeRef ref) {
  if (ref == nullptr) return nullptr;
  return CFStringCreateWithCString(kCFAllocatorDefault, cf::object(ref)->describe().c_str(),
                                   kCFStringEncodingUTF8);
}

CFAllocatorRef CFGetAllocator(CFTypeRef) {
  return kCFAllocatorDefault;
}

CFTypeID CFNullGetTypeID(void) {
  return cf::kTypeNull;
}
