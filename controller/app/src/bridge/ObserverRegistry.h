#pragma once
// The bridge's observers of one kind of key, in a plain list: entries in the
// order their keys were first registered (never removed), observers in the
// order they were added, the same observer possibly more than once.

#include <cstddef>
#include <vector>

#include "IParameterModelObserver.h"

template <class Key>
class ObserverRegistry {
 public:
  // The result of a rejected registration or removal.
  static constexpr int kFailure = int(0x80000000u);

  // The first observer of a new key is told at once when the device is ready;
  // one added to an existing key is not.
  int add(IParameterModelObserver* observer, const Key& key, bool ready) {
    if (observer == nullptr) return kFailure;
    if (Entry* entry = find(key)) {
      entry->observers.push_back(observer);
      return 0;
    }
    entries_.push_back(Entry{key, {observer}});
    if (ready) observer->onInstanceAdded();
    return 0;
  }

  // Removes every occurrence of the observer under the key.
  int remove(IParameterModelObserver* observer, const Key& key) {
    Entry* entry = find(key);
    if (entry == nullptr) return kFailure;
    std::erase(entry->observers, observer);
    return 0;
  }

  // Entries in order, observers in order. By position, read afresh at each
  // step: an observer may add or remove observers while it is told.
  template <class Call>
  void forEach(Call call) {
    for (size_t i = 0; i < entries_.size(); ++i) {
      for (size_t j = 0; j < entries_[i].observers.size(); ++j) call(entries_[i].observers[j]);
    }
  }

  void clear() { entries_.clear(); }

 private:
  struct Entry {
    Key key;
    std::vector<IParameterModelObserver*> observers;
  };

  Entry* find(const Key& key) {
    for (Entry& entry : entries_) {
      if (entry.key == key) return &entry;
    }
    return nullptr;
  }

  std::vector<Entry> entries_;
};
