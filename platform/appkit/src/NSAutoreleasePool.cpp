/*
 * Links the pools of a thread into a stack through outer_, with t_innermost as its top.
 */
#include <Foundation/NSAutoreleasePool.h>

namespace {

thread_local NSAutoreleasePool* t_innermost = nullptr;

}  // namespace

NSAutoreleasePool::NSAutoreleasePool() : outer_(t_innermost) {
  t_innermost = this;
}

NSAutoreleasePool::~NSAutoreleasePool() = default;

void NSAutoreleasePool::drain() {
  // Objects released here may autorelease others into this same pool.
  while (!objects_.empty()) {
    // The swap leaves objects_ free to grow during the releases without disturbing the loop over
    // this batch.
    std::vector<NSObject*> objects;
    objects.swap(objects_);
    for (NSObject* object : objects) object->release();
  }
  t_innermost = outer_;
  release();
}

void NSAutoreleasePool::addObject(NSObject* object) {
  if (t_innermost != nullptr) t_innermost->objects_.push_back(object);
}
