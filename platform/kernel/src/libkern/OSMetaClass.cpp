/*
 * Keeps one table from class name to metaclass, so that a class can be found or allocated by its
 * name. A metaclass enters itself on construction and leaves on destruction, both under the
 * table's mutex. isKindOf takes no lock, as it only follows the superclass pointers.
 */
#include <libkern/c++/OSMetaClass.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

// Classes register from static constructors, also of bundles loaded later.
struct ClassTable {
  std::mutex mutex;
  std::map<std::string, const OSMetaClass*> classes;
};

// Built on first use, because the order of static constructors across files is not fixed.
ClassTable& classTable() {
  static ClassTable* table = new ClassTable;  // outlives every static metaclass
  return *table;
}

}  // namespace

OSMetaClass::OSMetaClass(const char* className, const OSMetaClass* superClass, Allocator allocator)
    : className_(className), superClass_(superClass), allocator_(allocator) {
  ClassTable& table = classTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  // A later class of the same name takes over the entry.
  table.classes[className] = this;
}

OSMetaClass::~OSMetaClass() {
  ClassTable& table = classTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.classes.find(className_);
  // Removes only its own entry, so destroying a replaced metaclass leaves its successor
  // registered.
  if (it != table.classes.end() && it->second == this) table.classes.erase(it);
}

bool OSMetaClass::isKindOf(const char* className) const {
  for (const OSMetaClass* meta = this; meta; meta = meta->superClass_) {
    if (std::strcmp(meta->className_, className) == 0) return true;
  }
  return false;
}

const OSMetaClass* OSMetaClass::getMetaClassWithName(const char* className) {
  if (!className) return nullptr;
  ClassTable& table = classTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.classes.find(className);
  return it == table.classes.end() ? nullptr : it->second;
}

OSObject* OSMetaClass::allocClassWithName(const char* className) {
  const OSMetaClass* meta = getMetaClassWithName(className);
  // The lock is already released here, so the allocator may use the table itself. A class
  // registered without an allocator, such as OSObject, gives null.
  return meta && meta->allocator_ ? meta->allocator_() : nullptr;
}
