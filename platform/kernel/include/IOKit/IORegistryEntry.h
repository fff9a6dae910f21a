#pragma once
// Entries of the kernel registry: a property table and parent and child
// links in named planes. A parent's link holds a reference on the child.

#include <IOKit/IOTypes.h>
#include <libkern/c++/OSArray.h>
#include <libkern/c++/OSDictionary.h>
#include <libkern/c++/OSIterator.h>

struct IORegistryPlane {
  const char* name;
};

extern const IORegistryPlane* const gIOServicePlane;
extern const IORegistryPlane* const gIOUSBPlane;

class IORegistryEntry : public OSObject {
  OSDeclareDefaultStructors(IORegistryEntry)

 public:
  // The properties start as a copy of dictionary (empty without one).
  virtual bool init(OSDictionary* dictionary);
  bool init() override { return init(nullptr); }

  static IORegistryEntry* getRegistryRoot();

  // Not retained; valid while the entry holds the property.
  OSObject* getProperty(const char* key) const;
  // Retained; the caller releases it.
  OSObject* copyProperty(const char* key) const;
  bool setProperty(const char* key, OSObject* object);
  bool setProperty(const char* key, const char* string);
  bool setProperty(const char* key, bool value);
  bool setProperty(const char* key, unsigned long long value, unsigned int numberOfBits);
  bool setProperty(const char* key, const void* bytes, unsigned int length);
  void removeProperty(const char* key);
  // A copy of the property table; the caller releases it.
  OSDictionary* dictionaryWithProperties() const;

  const char* getName() const;
  void setName(const char* name);
  UInt64 getRegistryEntryID() const { return entryID_; }

  bool attachToParent(IORegistryEntry* parent, const IORegistryPlane* plane);
  void detachFromParent(IORegistryEntry* parent, const IORegistryPlane* plane);
  IORegistryEntry* getParentEntry(const IORegistryPlane* plane) const;
  IORegistryEntry* getChildEntry(const IORegistryPlane* plane) const;
  // Snapshots of the links; the caller releases the array.
  OSArray* copyChildEntries(const IORegistryPlane* plane) const;
  OSArray* copyParentEntries(const IORegistryPlane* plane) const;
  OSIterator* getChildIterator(const IORegistryPlane* plane) const;
  OSIterator* getParentIterator(const IORegistryPlane* plane) const;
  bool inPlane(const IORegistryPlane* plane) const;

 protected:
  void free() override;

 private:
  struct Links;
  OSDictionary* properties_ = nullptr;
  OSString* name_ = nullptr;
  Links* links_ = nullptr;
  UInt64 entryID_ = 0;
};
