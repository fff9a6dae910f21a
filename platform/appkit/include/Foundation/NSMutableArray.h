#pragma once
// An ordered list of objects; it holds a reference on each.

#include <Foundation/NSObject.h>

#include <vector>

class NSMutableArray final : public NSObject {
 public:
  // Autoreleased.
  static NSMutableArray* array();

  NSUInteger count() const { return objects_.size(); }
  // Null past the end (where Foundation raises).
  id objectAtIndex(NSUInteger index) const;
  void addObject(id object);
  void removeAllObjects();

 private:
  ~NSMutableArray() override;
  std::vector<id> objects_;
};
