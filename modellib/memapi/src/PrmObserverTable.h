#pragma once
// The observers of each (id, channel), keyed channel * 65536 + id, each list in
// registration order. Lists are immutable once published: a change replaces
// the list, so a notification walks the list it found while observers
// register or unregister from their callbacks. Every registration has its own
// serial number, by which the walk asks whether an entry is still registered
// before it calls it.

#include <ModelLib/IPrmObserver.h>
#include <ModelLib/SmdTypes.h>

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

  static constexpr uint32_t key(uint16_t id, uint16_t channel) {
    return uint32_t(channel) << 16 | id;
  }

  // Keeps every list that a change replaces while it lives, until the
  // outermost walk ends, so the lists its notifications found stay valid.
  class Walk {
   public:
    explicit Walk(PrmObserverTable& table) : table_(table) { ++table_.walks_; }
    ~Walk() {
      if (--table_.walks_ == 0) table_.retired_.clear();
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

   private:
    PrmObserverTable& table_;
  };

  // Appends, creating the list; duplicates are kept.
  void add(uint32_t key, IPrmObserver* observer);
  // Removes the first equal entry. False when the key has no list; true when
  // the list exists, whether or not it held the observer.
  bool remove(uint32_t key, IPrmObserver* observer);
  bool contains(uint32_t key, IPrmObserver* observer) const;
  // Whether the registration of this serial number is still in the key's list.
  bool registered(uint32_t key, uint64_t serial) const;
  // The key's current list, null when it has none; valid until the list is
  // replaced, or while a Walk lives, until the outermost Walk ends.
  const List* list(uint32_t key) const;
  // Counts every change of any list: while it stays as it was when a list
  // was found, every entry of that list is still registered.
  uint64_t generation() const { return generation_; }

 private:
  using Shared = std::shared_ptr<const List>;
  // Every key of a model's ids and channels has its place, found without a
  // hash on each notification; other keys are kept in the map.
  static constexpr uint32_t kDenseIds = SMD_ITEM_UID_MAX;
  static constexpr uint32_t kDenseChannels = SMD_CHANNELS_MAX;
  static bool dense(uint32_t key) {
    return (key & 0xFFFF) < kDenseIds && (key >> 16) < kDenseChannels;
  }
  static size_t place(uint32_t key) { return (key >> 16) * kDenseIds + (key & 0xFFFF); }
  // The key's slot, null when it has none.
  const Shared* find(uint32_t key) const;
  Shared* find(uint32_t key);
  Shared& slot(uint32_t key);
  void replace(Shared& list, Shared next);

  std::vector<Shared> dense_;
  std::unordered_map<uint32_t, Shared> sparse_;
  std::vector<Shared> retired_;
  int walks_ = 0;
  uint64_t nextSerial_ = 0;
  uint64_t generation_ = 0;
};
