// Arrays, dictionaries and their iterator.
#include <libkern/c++/OSArray.h>
#include <libkern/c++/OSCollectionIterator.h>
#include <libkern/c++/OSDictionary.h>

#include <algorithm>
#include <cstring>

OSDefineMetaClassAndAbstractStructors(OSCollection, OSObject)
OSDefineMetaClassAndStructors(OSArray, OSCollection)
OSDefineMetaClassAndStructors(OSDictionary, OSCollection)
OSDefineMetaClassAndAbstractStructors(OSIterator, OSObject)
OSDefineMetaClassAndStructors(OSCollectionIterator, OSIterator)

OSArray* OSArray::withCapacity(unsigned int capacity) {
  // The caller owns the one reference of the new array.
  OSArray* array = new OSArray;
  array->ensureCapacity(capacity);
  return array;
}

OSArray* OSArray::withObjects(const OSObject* objects[], unsigned int count,
                              unsigned int capacity) {
  // A null list is accepted only with a count of 0, which gives an empty array.
  if (!objects && count) return nullptr;
  OSArray* array = withCapacity(std::max(count, capacity));
  for (unsigned int i = 0; i < count; ++i) {
    // One null element fails the whole call, and the release also lets go of the objects already
    // taken.
    if (!array->setObject(objects[i])) {
      array->release();
      return nullptr;
    }
  }
  return array;
}

OSArray* OSArray::withArray(const OSArray* source, unsigned int capacity) {
  if (!source) return nullptr;
  OSArray* array = withCapacity(std::max(source->getCount(), capacity));
  // A shallow copy: both arrays share the same objects, each retained once more.
  for (OSObject* object : source->items_) array->setObject(object);
  return array;
}

unsigned int OSArray::ensureCapacity(unsigned int newCapacity) {
  if (newCapacity > capacity_) {
    items_.reserve(newCapacity);
    capacity_ = newCapacity;
  }
  return capacity_;
}

void OSArray::flushCollection() {
  // The items are moved out before they are released. A release can run an object's free(), and if
  // that reaches back to this array it finds it empty instead of holding dying objects.
  std::vector<OSObject*> old;
  old.swap(items_);
  for (OSObject* object : old) object->release();
}

bool OSArray::setObject(const OSObject* object) {
  return setObject(getCount(), object);
}

bool OSArray::setObject(unsigned int index, const OSObject* object) {
  // An index equal to the count appends, a larger one is refused. Null never gets in, which is why
  // other methods call through the items without a check.
  if (!object || index > getCount()) return false;
  // The recorded capacity goes from 0 to 4 and then doubles to 8, 16 and so on.
  if (getCount() == capacity_) ensureCapacity(capacity_ ? capacity_ * 2 : 4);
  object->retain();
  items_.insert(items_.begin() + index, const_cast<OSObject*>(object));
  return true;
}

bool OSArray::replaceObject(unsigned int index, const OSObject* object) {
  if (!object || index >= getCount()) return false;
  // The new object is retained before the old one is released, so that replacing an object with
  // itself cannot drop its last reference.
  object->retain();
  OSObject* old = items_[index];
  items_[index] = const_cast<OSObject*>(object);
  old->release();
  return true;
}

void OSArray::removeObject(unsigned int index) {
  if (index >= getCount()) return;
  OSObject* old = items_[index];
  // The slot goes before the release, so the array no longer holds the pointer if the object is
  // freed.
  items_.erase(items_.begin() + index);
  old->release();
}

// The result is not retained: a caller that needs it after it leaves the array must retain it
// first.
OSObject* OSArray::getObject(unsigned int index) const {
  return index < getCount() ? items_[index] : nullptr;
}

OSObject* OSArray::getLastObject() const {
  return items_.empty() ? nullptr : items_.back();
}

// Compares addresses, not contents, and starts at index itself. Without a hit the result is the
// largest unsigned value, so test for that and not for a negative number.
unsigned int OSArray::getNextIndexOfObject(const OSObject* object, unsigned int index) const {
  for (unsigned int i = index; i < getCount(); ++i) {
    if (items_[i] == object) return i;
  }
  return static_cast<unsigned int>(-1);
}

bool OSArray::isEqualTo(const OSObject* other) const {
  const OSArray* array = OSDynamicCast(const OSArray, other);
  if (!array || array->getCount() != getCount()) return false;
  for (unsigned int i = 0; i < getCount(); ++i) {
    if (!items_[i]->isEqualTo(array->items_[i])) return false;
  }
  return true;
}

// The flush has to come first, because the chain of base free() calls ends in delete this.
void OSArray::free() {
  flushCollection();
  OSCollection::free();
}

OSDictionary* OSDictionary::withCapacity(unsigned int capacity) {
  OSDictionary* dictionary = new OSDictionary;
  dictionary->capacity_ = capacity;
  dictionary->entries_.reserve(capacity);
  return dictionary;
}

OSDictionary* OSDictionary::withDictionary(const OSDictionary* source, unsigned int capacity) {
  if (!source) return nullptr;
  OSDictionary* dictionary = withCapacity(std::max(source->getCount(), capacity));
  dictionary->merge(source);
  return dictionary;
}

void OSDictionary::flushCollection() {
  std::vector<Entry> old;
  old.swap(entries_);
  for (Entry& entry : old) {
    entry.key->release();
    entry.value->release();
  }
}

// A walk over a dictionary yields its keys; the values are then fetched with getObject.
OSObject* OSDictionary::iteratedObject(unsigned int index) const {
  return index < getCount() ? entries_[index].key : nullptr;
}

// A linear search by key text. The result points into entries_ and is valid only until an entry is
// added or removed.
OSDictionary::Entry* OSDictionary::find(const char* key) {
  for (Entry& entry : entries_) {
    if (entry.key->isEqualTo(key)) return &entry;
  }
  return nullptr;
}

const OSDictionary::Entry* OSDictionary::find(const char* key) const {
  return const_cast<OSDictionary*>(this)->find(key);
}

bool OSDictionary::setObject(const char* key, const OSObject* object) {
  if (!key || !object) return false;
  // Retained before the old value is released, so setting the same object again keeps it alive. On
  // a replacement the existing key object stays.
  object->retain();
  if (Entry* entry = find(key)) {
    OSObject* old = entry->value;
    entry->value = const_cast<OSObject*>(object);
    old->release();
    return true;
  }
  if (getCount() == capacity_) capacity_ = capacity_ ? capacity_ * 2 : 4;
  // The entry owns the new key's first reference and the retain taken above; removeObject and
  // flushCollection give both back.
  entries_.push_back({OSString::withCString(key), const_cast<OSObject*>(object)});
  return true;
}

bool OSDictionary::setObject(const OSString* key, const OSObject* object) {
  return key && setObject(key->getCStringNoCopy(), object);
}

OSObject* OSDictionary::getObject(const char* key) const {
  if (!key) return nullptr;
  const Entry* entry = find(key);
  return entry ? entry->value : nullptr;
}

OSObject* OSDictionary::getObject(const OSString* key) const {
  return key ? getObject(key->getCStringNoCopy()) : nullptr;
}

void OSDictionary::removeObject(const char* key) {
  Entry* entry = key ? find(key) : nullptr;
  if (!entry) return;
  // Copied out because erase moves later entries over the slot that entry points to.
  Entry removed = *entry;
  entries_.erase(entries_.begin() + (entry - entries_.data()));
  removed.key->release();
  removed.value->release();
}

bool OSDictionary::merge(const OSDictionary* other) {
  if (!other) return false;
  // Merging with itself would add nothing, and the loop below must not walk entries_ while
  // setObject works on the same vector.
  if (other == this) return true;
  // For a key present on both sides the other dictionary's value wins.
  for (const Entry& entry : other->entries_) setObject(entry.key, entry.value);
  return true;
}

bool OSDictionary::isEqualTo(const OSObject* other) const {
  const OSDictionary* dictionary = OSDynamicCast(const OSDictionary, other);
  // Keys are unique, so equal counts and a match for each key are enough, in any order. With keys
  // a, b against a, c the counts agree and the lookup of b fails.
  if (!dictionary || dictionary->getCount() != getCount()) return false;
  for (const Entry& entry : entries_) {
    OSObject* theirs = dictionary->getObject(entry.key);
    if (!theirs || !entry.value->isEqualTo(theirs)) return false;
  }
  return true;
}

void OSDictionary::free() {
  flushCollection();
  OSCollection::free();
}

OSCollectionIterator* OSCollectionIterator::withCollection(const OSCollection* collection) {
  if (!collection) return nullptr;
  OSCollectionIterator* iterator = new OSCollectionIterator;
  // The iterator keeps its collection alive until its own free().
  collection->retain();
  iterator->collection_ = collection;
  return iterator;
}

OSObject* OSCollectionIterator::getNextObject() {
  // Walks the live collection by index, so it must not change during the walk: after the first
  // call index_ is 1, and removing entry 0 moves the old entry 1 into its place, where it is
  // skipped.
  return collection_->iteratedObject(index_++);
}

void OSCollectionIterator::free() {
  if (collection_) collection_->release();
  OSIterator::free();
}
