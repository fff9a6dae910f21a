/*
 * Keeps an ordered list of object pointers in a vector; iteration by index goes straight to
 * getObject. A search that finds nothing answers -1 through an unsigned return type, so callers
 * see 4294967295 and a test for a negative index never holds.
 */
#pragma once

#include <libkern/c++/OSCollection.h>

#include <vector>

class OSArray : public OSCollection {
  OSDeclareDefaultStructors(OSArray)

 public:
  static OSArray* withCapacity(unsigned int capacity);
  static OSArray* withObjects(const OSObject* objects[], unsigned int count,
                              unsigned int capacity = 0);
  static OSArray* withArray(const OSArray* array, unsigned int capacity = 0);

  unsigned int getCount() const override { return static_cast<unsigned int>(items_.size()); }
  unsigned int getCapacity() const override { return capacity_; }
  unsigned int ensureCapacity(unsigned int newCapacity);
  void flushCollection() override;
  OSObject* iteratedObject(unsigned int index) const override { return getObject(index); }

  // Appends; false for a null object.
  bool setObject(const OSObject* object);
  // Inserts before index (index == count appends).
  bool setObject(unsigned int index, const OSObject* object);
  bool replaceObject(unsigned int index, const OSObject* object);
  void removeObject(unsigned int index);
  OSObject* getObject(unsigned int index) const;
  OSObject* getLastObject() const;
  // Index of the first object at or after index that is this object, or -1.
  unsigned int getNextIndexOfObject(const OSObject* object, unsigned int index) const;
  bool isEqualTo(const OSObject* other) const override;

 protected:
  void free() override;

 private:
  // Raw pointers: the vector's destructor releases none of them, so the references the array holds
  // must be dropped explicitly.
  std::vector<OSObject*> items_;
  // Kept apart from the vector's own capacity, so getCapacity answers this number and not what is
  // allocated.
  unsigned int capacity_ = 0;
};
