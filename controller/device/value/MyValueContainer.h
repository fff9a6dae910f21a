#pragma once
// The values of one controller, in the order added, each under a name. The
// container owns the values that are MyValue objects.

#include <deque>
#include <string>

#include "IValue.h"

class MyValueContainer {
 public:
  MyValueContainer() = default;
  MyValueContainer(const MyValueContainer&) = delete;
  MyValueContainer& operator=(const MyValueContainer&) = delete;
  virtual ~MyValueContainer();

  // A null value is ignored; otherwise it is appended and given the tag.
  void addValue(Velmor::IValue* value, int tag, const char* name);
  Velmor::IValue* getValueByIndex(int index);
  // Null for an index outside the container.
  const char* getNameByIndex(int index);
  // The first value, in order, with that tag.
  Velmor::IValue* getValueByTag(SINT32 tag);
  int countValues();
  // Each MyValue loses every connection and is deleted; other values are only dropped.
  void removeAll();

 private:
  struct Entry {
    std::string name;
    Velmor::IValue* value;
  };
  // Taken from the front one at a time when removed, so a deque.
  std::deque<Entry> entries_;
};
