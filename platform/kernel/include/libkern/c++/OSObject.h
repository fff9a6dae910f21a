#pragma once
// Base of every reference-counted kernel object. A new object starts with one
// reference; the last release runs free(), which subclasses override to drop
// what they hold before calling their superclass's free().

#include <libkern/c++/OSMetaClass.h>

#include <atomic>

class OSObject {
 public:
  static const OSMetaClass gMetaClass;
  static const OSMetaClass* const metaClass;

  OSObject() = default;
  OSObject(const OSObject&) = delete;
  OSObject& operator=(const OSObject&) = delete;

  virtual const OSMetaClass* getMetaClass() const;
  virtual bool init();
  virtual void retain() const;
  virtual void release() const;
  int getRetainCount() const { return retainCount_.load(std::memory_order_relaxed); }
  // Equality of value for collections and properties; identity by default.
  virtual bool isEqualTo(const OSObject* other) const;

  bool metaCast(const char* className) const { return getMetaClass()->isKindOf(className); }

 protected:
  virtual ~OSObject();
  virtual void free();

 private:
  mutable std::atomic<int> retainCount_{1};
};
