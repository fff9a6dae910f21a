#pragma once

#include <libkern/c++/OSObject.h>

// Common base of the collections: each retains what it holds.
class OSCollection : public OSObject {
  OSDeclareAbstractStructors(OSCollection)

 public:
  virtual unsigned int getCount() const = 0;
  virtual unsigned int getCapacity() const = 0;
  virtual void flushCollection() = 0;
  // For iteration: the object (array) or the key (dictionary) at index.
  virtual OSObject* iteratedObject(unsigned int index) const = 0;
};
