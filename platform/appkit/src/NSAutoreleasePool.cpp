#include <Foundation/NSAutoreleasePool.h>

namespace {

thread_local NSAutoreleasePool* t_innermost = nullptr;

}  // namespace

NSAutoreleasePool::NSAutoreleasePool() : m_outer(t_innermost) {
  t_innermost = this;
}

NSAutoreleasePool::~NSAutoreleasePool() = default;

void NSAutoreleasePool::drain() {
  // Objects released here may autorelease others into this same pool.
  while (!m_objects.empty()) {
    std::vector<NSObject*> objects;
    objects.swap(m_objects);
    for (NSObject* object : objects) object->release();
  }
  t_innermost = m_outer;
  release();
}

void NSAutoreleasePool::addObject(NSObject* object) {
  if (t_innermost != nullptr) t_innermost->m_objects.push_back(object);
}
