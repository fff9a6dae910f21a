#pragma once
// The observers of each (id, channel), keyed channel * 65536 + id, each list in
// registration order. Lists are immutable once published: a change replaces
// the list, so a notification walks the snapshot it took while observers
// register or unregister from their callbacks. Every registration has its own
// serial number, by which the walk asks whether an entry is still registered
// before it calls it.

#include <ModelLib/IPrmObserver.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class PrmObserverTable {
 public:
  struct Entry {
    IPrmObserver* observer;
    uint64_t serial;
  };
  using List = std::vector<Entry>;
  using Snapshot = std::shared_ptr<const List>;

  static constexpr uint32_t key(uint16_t id, uint16_t channel) {
    return uint32_t(channel) << 16 | id;
  }

  // Appends, creating the list; duplicates are kept.
  void add(uint32_t key, IPrmObserver* observer);
  // Removes the first equal entry. False when the key has no list; true when
  // the list exists, whether or not it held the observer.
  bool remove(uint32_t key, IPrmObserver* observer);
  bool contains(uint32_t key, IPrmObserver* observer) const;
  // Whether the registration of this serial number is still in the key's list.
  bool registered(uint32_t key, uint64_t serial) const;
  // The key's current list; null when it has none.
  Snapshot snapshot(uint32_t key) const;
  // Counts every change of any list: while it stays as it was when a snapshot
  // was taken, every entry of that snapshot is still registered.
  uint64_t generation() const { return generation_; }

 private:
  std::unordered_map<uint32_t, Snapshot> lists_;
  uint64_t nextSerial_ = 0;
  uint64_t generation_ = 0;
};
