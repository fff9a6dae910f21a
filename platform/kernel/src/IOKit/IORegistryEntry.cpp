/*
 * Keeps entries in a graph with separate parent and child links for each plane, and gives each
 * entry a name and a property dictionary. Attaching and detaching change both ends of a link
 * together, under the one recursive lock that also guards names and properties. The child link
 * owns a reference and the parent link is a bare pointer, so a parent keeps its children alive but
 * not the reverse. Iterators walk a snapshot array and not the live links.
 */
#include <IOKit/IORegistryEntry.h>
#include <libkern/c++/OSBoolean.h>
#include <libkern/c++/OSCollectionIterator.h>
#include <libkern/c++/OSData.h>
#include <libkern/c++/OSNumber.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

OSDefineMetaClassAndStructors(IORegistryEntry, OSObject)

static const IORegistryPlane gServicePlane{"IOService"};
static const IORegistryPlane gUSBPlane{"IOUSB"};
const IORegistryPlane* const gIOServicePlane = &gServicePlane;
const IORegistryPlane* const gIOUSBPlane = &gUSBPlane;

namespace {

// One lock for every link and property table: registry changes are rare and
// this keeps readers of two entries consistent.
std::recursive_mutex& registryLock() {
  static std::recursive_mutex lock;
  return lock;
}

std::atomic<UInt64> gNextEntryID{0x100000100};

}  // namespace

struct IORegistryEntry::Links {
  struct PlaneLinks {
    std::vector<IORegistryEntry*> parents;
    std::vector<IORegistryEntry*> children;  // each holds a reference
  };
  std::map<const IORegistryPlane*, PlaneLinks> planes;
};

bool IORegistryEntry::init(OSDictionary* dictionary) {
  if (!OSObject::init()) return false;
  // The entry gets its own dictionary, so later setProperty calls do not change the caller's.
  properties_ =
      dictionary ? OSDictionary::withDictionary(dictionary) : OSDictionary::withCapacity(8);
  links_ = new Links;
  // The atomic add gives each entry its own id even when several threads create entries at once.
  entryID_ = gNextEntryID.fetch_add(1);
  return properties_ != nullptr;
}

IORegistryEntry* IORegistryEntry::getRegistryRoot() {
  // Built once, on first use, and never released here, so callers get a plain pointer and no
  // reference of their own.
  static IORegistryEntry* root = [] {
    IORegistryEntry* entry = new IORegistryEntry;
    entry->init();
    entry->setName("Root");
    return entry;
  }();
  return root;
}

OSObject* IORegistryEntry::getProperty(const char* key) const {
  std::lock_guard<std::recursive_mutex> lock(registryLock());
  return properties_ ? properties_->getObject(key) : nullptr;
}

// Retains while the lock is still held, so another thread cannot replace the property and end the
// object before the caller has a reference. The caller releases the result. getProperty gives no
// such reference, so its result lasts only while the property or another holder keeps it.
OSObject* IORegistryEntry::copyProperty(const char* key) const {
  std::lock_guard<std::recursive_mutex> lock(registryLock());
  OSObject* object = properties_ ? properties_->getObject(key) : nullptr;
  if (object) object->retain();
  return object;
}

bool IORegistryEntry::setProperty(const char* key, OSObject* object) {
  std::lock_guard<std::recursive_mutex> lock(registryLock());
  return properties_ && properties_->setObject(key, object);
}

// Takes over the reference the value was created with. The dictionary retains what it stores, so
// the release is right whether or not the property was set. A value that could not be made gives
// false.
template <class Value>
static bool setMade(IORegistryEntry* entry, const char* key, Value* value) {
  if (!value) return false;
  bool ok = entry->setProperty(key, value);
  value->release();
  return ok;
}

bool IORegistryEntry::setProperty(const char* key, const char* string) {
  return setMade(this, key, OSString::withCString(string));
}

bool IORegistryEntry::setProperty(const char* key, bool value) {
  return setProperty(key, OSBoolean::withBoolean(value));
}

bool IORegistryEntry::setProperty(const char* key, unsigned long long value,
                                  unsigned int numberOfBits) {
  return setMade(this, key, OSNumber::withNumber(value, numberOfBits));
}

bool IORegistryEntry::setProperty(const char* key, const void* bytes, unsigned int length) {
  return setMade(this, key, OSData::withBytes(bytes, length));
}

void IORegistryEntry::removeProperty(const char* key) {
  std::lock_guard<std::recursive_mutex> lock(registryLock());
  if (properties_) properties_->removeObject(key);
}

OSDictionary* IORegistryEntry::dictionaryWithProperties() const {
  std::lock_guard<std::recursive_mutex> lock(registryLock());
  return OSDictionary::withDictionary(properties_);
}

// Falls back to the class name for an entry without a name. The pointer belongs to the name
// object, so it is good only until setName replaces it.
const char* IORegistryEntry::getName() const {
  std::lock_guard<std::recursive_mutex> lock(registryLock());
  return name_ ? name_->getCStringNoCopy() : getMetaClass()->getClassName();
}

void IORegistryEntry::setName(const char* name) {
  // Made before the old name is released, since the text passed in may be the pointer getName
  // returned.
  OSString* made = OSString::withCString(name);
  std::lock_guard<std::recursive_mutex> lock(registryLock());
  if (name_) name_->release();
  name_ = made;
}

// Attaching twice to the same parent in one plane returns true and adds neither a link nor a
// reference, so a single detach undoes it.
bool IORegistryEntry::attachToParent(IORegistryEntry* parent, const IORegistryPlane* plane) {
  if (!parent || !plane || parent == this) return false;
  std::lock_guard<std::recursive_mutex> lock(registryLock());
  auto& mine = links_->planes[plane].parents;
  if (std::find(mine.begin(), mine.end(), parent) != mine.end()) return true;
  mine.push_back(parent);
  // This reference belongs to the parent's list of children; detachFromParent or the parent's free
  // gives it back.
  retain();
  parent->links_->planes[plane].children.push_back(this);
  return true;
}

void IORegistryEntry::detachFromParent(IORegistryEntry* parent, const IORegistryPlane* plane) {
  {
    std::lock_guard<std::recursive_mutex> lock(registryLock());
    auto& mine = links_->planes[plane].parents;
    auto it = std::find(mine.begin(), mine.end(), parent);
    if (it == mine.end()) return;
    mine.erase(it);
    auto& theirs = parent->links_->planes[plane].children;
    // The search cannot miss, because a parent link is written together with its child link.
    theirs.erase(std::find(theirs.begin(), theirs.end(), this));
  }
  // May be the last reference and so run free. It therefore comes after the lock is gone, and
  // nothing may touch the entry afterwards.
  release();
}

// Returns the parent attached earliest among those still linked, without a reference for the
// caller.
IORegistryEntry* IORegistryEntry::getParentEntry(const IORegistryPlane* plane) const {
  std::lock_guard<std::recursive_mutex> lock(registryLock());
  auto it = links_->planes.find(plane);
  return it == links_->planes.end() || it->second.parents.empty() ? nullptr
                                                                  : it->second.parents.front();
}

IORegistryEntry* IORegistryEntry::getChildEntry(const IORegistryPlane* plane) const {
  std::lock_guard<std::recursive_mutex> lock(registryLock());
  auto it = links_->planes.find(plane);
  return it == links_->planes.end() || it->second.children.empty() ? nullptr
                                                                   : it->second.children.front();
}

// The caller must hold the registry lock while the links are read. The array retains its entries,
// so they outlive the lock, and a null list gives an empty array.
static OSArray* snapshot(const std::vector<IORegistryEntry*>* entries) {
  OSArray* array = OSArray::withCapacity(entries ? static_cast<unsigned int>(entries->size()) : 0);
  if (entries) {
    for (IORegistryEntry* entry : *entries) array->setObject(entry);
  }
  return array;
}

OSArray* IORegistryEntry::copyChildEntries(const IORegistryPlane* plane) const {
  std::lock_guard<std::recursive_mutex> lock(registryLock());
  auto it = links_->planes.find(plane);
  return snapshot(it == links_->planes.end() ? nullptr : &it->second.children);
}

OSArray* IORegistryEntry::copyParentEntries(const IORegistryPlane* plane) const {
  std::lock_guard<std::recursive_mutex> lock(registryLock());
  auto it = links_->planes.find(plane);
  return snapshot(it == links_->planes.end() ? nullptr : &it->second.parents);
}

// The iterator keeps its own reference to the array, so releasing it here leaves the iterator as
// its only holder.
static OSIterator* iteratorOver(OSArray* array) {
  OSIterator* iterator = OSCollectionIterator::withCollection(array);
  array->release();
  return iterator;
}

OSIterator* IORegistryEntry::getChildIterator(const IORegistryPlane* plane) const {
  return iteratorOver(copyChildEntries(plane));
}

OSIterator* IORegistryEntry::getParentIterator(const IORegistryPlane* plane) const {
  return iteratorOver(copyParentEntries(plane));
}

bool IORegistryEntry::inPlane(const IORegistryPlane* plane) const {
  std::lock_guard<std::recursive_mutex> lock(registryLock());
  auto it = links_->planes.find(plane);
  // A plane can stay in the map with both lists empty after a detach, so finding the key is not
  // enough.
  return it != links_->planes.end() &&
         (!it->second.parents.empty() || !it->second.children.empty());
}

void IORegistryEntry::free() {
  // No parent holds this entry any more; let go of the children still linked.
  std::vector<IORegistryEntry*> children;
  if (links_) {
    std::lock_guard<std::recursive_mutex> lock(registryLock());
    for (auto& [plane, links] : links_->planes) {
      for (IORegistryEntry* child : links.children) {
        // Parent pointers are not retained, so each child has to drop its pointer to this entry
        // before the entry goes.
        auto& parents = child->links_->planes[plane].parents;
        parents.erase(std::find(parents.begin(), parents.end(), this));
        children.push_back(child);
      }
    }
    links_->planes.clear();
  }
  // Released outside the lock, because a child's last release runs its own free, which can pass on
  // down the tree.
  for (IORegistryEntry* child : children) child->release();
  if (properties_) properties_->release();
  if (name_) name_->release();
  delete links_;
  OSObject::free();
}
