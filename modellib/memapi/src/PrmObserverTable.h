#pragma once
// The observers of each (id, channel), keyed channel * 65536 + id, each list in
// registration order. Lists are immutable once published: a change replaces
// the list, so a notification walks the snapshot it took even when an
// observer unregisters itself or another one from its callback.

#include <ModelLib/IPrmObserver.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class PrmObserverTable {
 public:
  using List = std::vector<IPrmObserver*>;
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
  // The key's current list; null when it has none.
  Snapshot snapshot(uint32_t key) const;

 private:
  std::unordered_map<uint32_t, Snapshot> lists_;
};
