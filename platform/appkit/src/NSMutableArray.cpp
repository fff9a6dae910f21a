#include <Foundation/NSMutableArray.h>

NSMutableArray* NSMutableArray::array() {
  return static_cast<NSMutableArray*>((new NSMutableArray)->autorelease());
}

NSMutableArray::~NSMutableArray() {
  removeAllObjects();
}

id NSMutableArray::objectAtIndex(NSUInteger index) const {
  return index < m_objects.size() ? m_objects[index] : nullptr;
}

void NSMutableArray::addObject(id object) {
  if (object == nullptr) return;
  m_objects.push_back(object->retain());
}

void NSMutableArray::removeAllObjects() {
  std::vector<id> objects;
  objects.swap(m_objects);
  for (id object : objects) object->release();
}
