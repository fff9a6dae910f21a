#pragma once
// A pool of autoreleased objects, released when it drains. Pools nest per
// thread; an object is autoreleased into the innermost pool of its thread.

#include <Foundation/NSObject.h>

#include <vector>

class NSAutoreleasePool final : public NSObject {
 public:
  NSAutoreleasePool();
  // Releases the objects and the pool itself.
  void drain();

  // Adds the object to the innermost pool of this thread; without a pool the
  // object is leaked, as Foundation does.
  static void addObject(NSObject* object);

 private:
  ~NSAutoreleasePool() override;

  std::vector<NSObject*> objects_;
  NSAutoreleasePool* outer_;
};
