#pragma once

#include <libkern/c++/OSCollection.h>
#include <libkern/c++/OSIterator.h>

// Walks the objects of an array or the keys of a dictionary; holds the
// collection for its lifetime.
class OSCollectionIterator : public OSIterator {
  OSDeclareDefaultStructors(OSCollectionIterator)

 public:
  static OSCollectionIterator* withCollection(const OSCollection* collection);
  void reset() override { index_ = 0; }
  OSObject* getNextObject() override;

 protected:
  void free() override;

 private:
  const OSCollection* collection_ = nullptr;
  unsigned int index_ = 0;
};
