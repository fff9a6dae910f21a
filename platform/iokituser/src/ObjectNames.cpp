/*
 * Keeps two maps in step under one mutex: from name to object and count, and from object back to
 * its name. An object that already has a name gets that name again with a higher count. When the
 * count falls to zero both entries go together, and the next nameFor for that object makes a new
 * name.
 */
#include "ObjectNames.h"

#include <PlatformIOKit/KernelObjects.h>

#include "EndsWithLastName.h"

namespace platform::iokit {

ObjectNames& ObjectNames::instance() {
  static ObjectNames* names = new ObjectNames;  // used until exit
  return *names;
}

io_object_t ObjectNames::nameFor(OSObject* object) {
  if (!object) return 0;
  std::lock_guard lock(mutex_);
  auto found = names_.find(object);
  if (found != names_.end()) {
    ++entries_[found->second].references;
    return found->second;
  }
  io_object_t name = next_;
  next_ += 4;
  object->retain();
  entries_[name] = {object, 1};
  names_[object] = name;
  return name;
}

OSObject* ObjectNames::copyObject(io_object_t name) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(name);
  if (it == entries_.end()) return nullptr;
  // Retained under the lock, so a release of the last name on another thread cannot free the
  // object first.
  it->second.object->retain();
  return it->second.object;
}

kern_return_t ObjectNames::retain(io_object_t name) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(name);
  if (it == entries_.end()) return kIOReturnBadArgument;
  ++it->second.references;
  return kIOReturnSuccess;
}

uint32_t ObjectNames::references(io_object_t name) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(name);
  return it == entries_.end() ? 0 : it->second.references;
}

kern_return_t ObjectNames::release(io_object_t name) {
  OSObject* object = nullptr;
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(name);
    if (it == entries_.end()) return kIOReturnBadArgument;
    if (--it->second.references != 0) return kIOReturnSuccess;
    object = it->second.object;
    names_.erase(object);
    entries_.erase(it);
  }
  // Runs after the lock is dropped, because an ending object may give up names itself, as an
  // interest notification does with its service.
  if (auto* ending = dynamic_cast<EndsWithLastName*>(object)) ending->lastNameReleased();
  object->release();
  return kIOReturnSuccess;
}

OSObject* copyKernelObject(io_object_t object) {
  return ObjectNames::instance().copyObject(object);
}

}  // namespace platform::iokit
