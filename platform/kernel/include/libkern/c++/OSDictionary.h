#pragma once

#include <libkern/c++/OSCollection.h>
#include <libkern/c++/OSString.h>

#include <vector>

// String-keyed, in insertion order (iteration is reproducible).
class OSDictionary : public OSCollection {
  OSDeclareDefaultStructors(OSDictionary)

 public:
  static OSDictionary* withCapacity(unsigned int capacity);
  static OSDictionary* withDictionary(const OSDictionary* dictionary, unsigned int capacity = 0);

  unsigned int getCount() const override { return static_cast<unsigned int>(entries_.size()); }
  unsigned int getCapacity() const override { return capacity_; }
  void flushCollection() override;
  OSObject* iteratedObject(unsigned int index) const override;

  // Replaces an existing value; false for a null key or object.
  bool setObject(const char* key, const OSObject* object);
  bool setObject(const OSString* key, const OSObject* object);
  OSObject* getObject(const char* key) const;
  OSObject* getObject(const OSString* key) const;
  void removeObject(const char* key);
  // Copies every entry of other into this one, replacing equal keys.
  bool merge(const OSDictionary* other);
  bool isEqualTo(const OSObject* other) const override;

 protected:
  void free() override;

 private:
  struct Entry {
    OSString* key;
    OSObject* value;
  };
  Entry* find(const char* key);
  const Entry* find(const char* key) const;

  std::vector<Entry> entries_;
  unsigned int capacity_ = 0;
};
