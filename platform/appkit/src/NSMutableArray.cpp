/*
 * Retains each object on adding and releases it when the list is emptied or destroyed; null is not
 * stored.
 */
#include <Foundation/NSMutableArray.h>

NSMutableArray* NSMutableArray::array() {
  return static_cast<NSMutableArray*>((new NSMutableArray)->autorelease());
}

NSMutableArray::~NSMutableArray() {
  removeAllObjects();
}

id NSMutableArray::objectAtIndex(NSUInteger index) const {
  return index < objects_.size() ? objects_[index] : nullptr;
}

void NSMutableArray::addObject(id object) {
  if (object == nullptr) return;
  objects_.push_back(object->retain());
}

void NSMutableArray::removeAllObjects() {
  std::vector<id> objects;
  // Emptied first, so a destructor that touches this array does not disturb the loop below.
  objects.swap(objects_);
  for (id object : objects) object->release();
}
