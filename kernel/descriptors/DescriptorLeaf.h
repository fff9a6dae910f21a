#pragma once
// The class factory of the leaf descriptor objects: allocation, init and
// attach, or none.

#include <IOKit/IOReturn.h>

template <class Leaf, class Descriptor>
Leaf* makeDescriptorLeaf(const Descriptor* descriptor) {
  Leaf* leaf = new Leaf;
  if (!leaf->init() || leaf->attach(descriptor) != kIOReturnSuccess) {
    leaf->release();
    return nullptr;
  }
  return leaf;
}
