/*
 * Keeps named values in a deque and finds them by index or by tag. Lookups hand out pointers that
 * stay the container's, and removal, also run by the destructor, ends their use.
 */
#include "MyValueContainer.h"

#include "MyValue.h"

MyValueContainer::~MyValueContainer() {
  removeAll();
}

void MyValueContainer::addValue(Velmor::IValue* value, int tag, const char* name) {
  if (value == nullptr) return;
  entries_.push_back({name ? name : "", value});
  value->setTag(tag);
}

Velmor::IValue* MyValueContainer::getValueByIndex(int index) {
  if (index < 0 || size_t(index) >= entries_.size()) return nullptr;
  return entries_[size_t(index)].value;
}

const char* MyValueContainer::getNameByIndex(int index) {
  if (index < 0 || size_t(index) >= entries_.size()) return nullptr;
  // The pointer refers to the entry's own string and is good only until that entry is removed.
  return entries_[size_t(index)].name.c_str();
}

Velmor::IValue* MyValueContainer::getValueByTag(SINT32 tag) {
  // Tags are read from the values at each search, so a later setTag changes what is found.
  for (const Entry& entry : entries_)
    if (entry.value && entry.value->getTag() == tag) return entry.value;
  return nullptr;
}

int MyValueContainer::countValues() {
  return int(entries_.size());
}

void MyValueContainer::removeAll() {
  while (!entries_.empty()) {
    Velmor::IValue* value = entries_.front().value;
    // The entry goes first, so the container no longer lists a value while it is being deleted.
    entries_.pop_front();
    // IValue has a protected destructor, so deletion needs the concrete type.
    if (auto* object = dynamic_cast<MyValue*>(value)) {
      QObject::disconnect(object, nullptr, nullptr, nullptr);
      delete object;
    }
  }
}
