#pragma once
// The bridge's observers of one kind of key, in a plain list: entries in the
// order their keys were first registered (never removed), observers in the
// order they were added, the same observer possibly more than once.

#include <algorithm>
#include <unordered_set>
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

  // Entries in order, observers in order, from the registrations as they
  // stand when the walk starts, so that whatever a handler adds or removes
  // every observer is told exactly once: one standing twice is told once,
  // one removed meanwhile (it may be gone) is not told, and one added
  // meanwhile is left to the add's own rule.
  template <class Call>
  void forEach(Call call) {
    std::vector<IParameterModelObserver*> snapshot;
    std::unordered_set<IParameterModelObserver*> taken;
    for (const Entry& entry : entries_) {
      for (IParameterModelObserver* observer : entry.observers) {
        if (taken.insert(observer).second) snapshot.push_back(observer);
      }
    }
    for (IParameterModelObserver* observer : snapshot) {
      if (isRegistered(observer)) call(observer);
    }
  }

  void clear() { entries_.clear(); }

 private:
  struct Entry {
    Key key;
    std::vector<IParameterModelObserver*> observers;
  };

  bool isRegistered(IParameterModelObserver* observer) const {
    for (const Entry& entry : entries_) {
      if (std::find(entry.observers.begin(), entry.observers.end(), observer) !=
          entry.observers.end())
        return true;
    }
    return false;
  }

  Entry* find(const Key& key) {
    for (Entry& entry : entries_) {
      if (entry.key == key) return &entry;
    }
    return nullptr;
  }

  std::vector<Entry> entries_;
};
