#pragma once
// The task's names of kernel objects: one name per object, counting the
// references handed out; the name holds one kernel reference on the object
// until its last reference goes. Names are never reused.

#include <IOKit/IOKitLib.h>
#include <libkern/c++/OSObject.h>

#include <map>
#include <mutex>

namespace platform::iokit {

class ObjectNames {
 public:
  static ObjectNames& instance();

  // The object's name with one more reference; 0 for null.
  io_object_t nameFor(OSObject* object);
  // The object, retained for the caller; null for a name that is none.
  OSObject* copyObject(io_object_t name);
  kern_return_t retain(io_object_t name);
  kern_return_t release(io_object_t name);
  // The references handed out; 0 for a name that is none.
  uint32_t references(io_object_t name);

 private:
  struct Entry {
    OSObject* object;  // retained
    uint32_t references;
  };
  ObjectNames() = default;

  std::mutex mutex_;
  std::map<io_object_t, Entry> entries_;
  std::map<const OSObject*, io_object_t> names_;
  // Apart from the port names, to tell the two apart when reading traces.
  io_object_t next_ = 0x10000003;
};

// The object of a name as a kernel class, retained; null when it is not one.
template <class Type>
Type* copyObjectAs(io_object_t name) {
  OSObject* object = ObjectNames::instance().copyObject(name);
  Type* typed = OSDynamicCast(Type, object);
  if (!typed && object) object->release();
  return typed;
}

}  // namespace platform::iokit
