/*
 * Implements the atomic reference count shared by the object classes, whose last release calls
 * free() and so deletes the object.
 */
#include <libkern/c++/OSObject.h>

const OSMetaClass OSObject::gMetaClass("OSObject", nullptr, nullptr);
const OSMetaClass* const OSObject::metaClass = &OSObject::gMetaClass;

const OSMetaClass* OSObject::getMetaClass() const {
  return &gMetaClass;
}

OSObject::~OSObject() = default;

bool OSObject::init() {
  return true;
}

void OSObject::retain() const {
  retainCount_.fetch_add(1, std::memory_order_relaxed);
}

void OSObject::release() const {
  // fetch_sub returns the count before the subtraction, so 1 marks the last reference. The acquire
  // and release ordering makes other threads' earlier writes visible before free().
  if (retainCount_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    const_cast<OSObject*>(this)->free();
  }
}

bool OSObject::isEqualTo(const OSObject* other) const {
  return other == this;
}

void OSObject::free() {
  delete this;
}
