// The observer table against a plain map of lists: the same answers over a
// sequence of registrations, removals and look-ups, with keys in the model's
// range and beyond it, and the lists a walk found kept while it lives.

#include <PrmObserverTable.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <new>
#include <random>
#include <vector>

// The allocation that fails: the next ones are counted down and the one at 0
// throws; below 0 none fails.
thread_local int allocationsBeforeFailure = -1;

void* operator new(std::size_t size) {
  if (allocationsBeforeFailure >= 0 && allocationsBeforeFailure-- == 0) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}

namespace {

class NoObserver final : public IPrmObserver {
 public:
  int prmUpdate(uint16_t, uint16_t, int32_t, const char*) override { return 0; }
  int prmPropertyUpdate(uint16_t, uint16_t, int32_t, int32_t, int32_t, bool, const char*) override {
    return 0;
  }
};

using PlainTable = std::map<uint32_t, std::vector<IPrmObserver*>>;

std::vector<IPrmObserver*> observersOf(const PrmObserverTable::List* list) {
  std::vector<IPrmObserver*> observers;
  if (list != nullptr) {
    for (const PrmObserverTable::Entry& entry : *list) observers.push_back(entry.observer);
  }
  return observers;
}

TEST(PrmObserverTable, AnswersAsAPlainMapOfLists) {
  NoObserver observers[3];
  // Model keys at both ends of the range, and keys past its ids and channels.
  const uint32_t keys[] = {PrmObserverTable::key(0, 0),           PrmObserverTable::key(853, 2),
                           PrmObserverTable::key(854, 0),         PrmObserverTable::key(5, 3),
                           PrmObserverTable::key(0xFFFF, 0xFFFF), PrmObserverTable::key(17, 1)};
  PrmObserverTable table;
  PlainTable plain;
  std::mt19937 random(3);
  for (int step = 0; step < 4000; ++step) {
    const uint32_t key = keys[random() % std::size(keys)];
    IPrmObserver* observer = &observers[random() % std::size(observers)];
    const uint64_t generation = table.generation();
    switch (random() % 3) {
      case 0:
        table.add(key, observer);
        plain[key].push_back(observer);
        EXPECT_NE(table.generation(), generation);
        break;
      case 1: {
        auto found = plain.find(key);
        bool held = false;
        if (found != plain.end()) {
          auto& list = found->second;
          for (auto at = list.begin(); at != list.end(); ++at) {
            if (*at != observer) continue;
            list.erase(at);
            held = true;
            break;
          }
        }
        EXPECT_EQ(table.remove(key, observer), found != plain.end()) << step;
        EXPECT_EQ(table.generation() != generation, held) << step;
        break;
      }
      default: {
        auto found = plain.find(key);
        const bool held =
            found != plain.end() &&
            std::find(found->second.begin(), found->second.end(), observer) != found->second.end();
        EXPECT_EQ(table.contains(key, observer), held) << step;
        break;
      }
    }
    for (uint32_t each : keys) {
      auto found = plain.find(each);
      const PrmObserverTable::List* list = table.list(each);
      ASSERT_EQ(list != nullptr, found != plain.end()) << step << " " << each;
      if (list != nullptr) {
        EXPECT_EQ(observersOf(list), found->second) << step << " " << each;
      }
    }
  }
}

TEST(PrmObserverTable, AListAWalkFoundOutlivesItsReplacement) {
  NoObserver first;
  NoObserver second;
  PrmObserverTable table;
  const uint32_t keys[] = {PrmObserverTable::key(12, 1), PrmObserverTable::key(900, 0)};
  for (uint32_t key : keys) {
    table.add(key, &first);
    const uint64_t serial = table.list(key)->front().serial;
    {
      const PrmObserverTable::Walk outer(table);
      const PrmObserverTable::List* found = table.list(key);
      {
        const PrmObserverTable::Walk inner(table);
        table.add(key, &second);
        table.remove(key, &first);
      }
      // Still the list as it was found, while the new one has moved on.
      EXPECT_EQ(observersOf(found), std::vector<IPrmObserver*>{&first});
      EXPECT_EQ(observersOf(table.list(key)), std::vector<IPrmObserver*>{&second});
      EXPECT_FALSE(table.registered(key, serial));
    }
    EXPECT_TRUE(table.registered(key, table.list(key)->front().serial));
  }
}

// A registration that fails at any of its allocations leaves the table as
// it was: a key whose list was never made has none, also when the slot
// for it was made before the failure.
TEST(PrmObserverTable, AFailedRegistrationLeavesNoList) {
  NoObserver observer;
  for (uint32_t key : {PrmObserverTable::key(900, 0), PrmObserverTable::key(7, 1)}) {
    for (int failing = 0; failing < 4; ++failing) {
      PrmObserverTable table;
      allocationsBeforeFailure = failing;
      bool added = true;
      try {
        table.add(key, &observer);
      } catch (const std::bad_alloc&) {
        added = false;
      }
      allocationsBeforeFailure = -1;
      EXPECT_EQ(table.list(key) != nullptr, added) << key << " " << failing;
      EXPECT_EQ(table.contains(key, &observer), added);
      EXPECT_EQ(table.remove(key, &observer), added);
      EXPECT_FALSE(table.registered(key, 0));
    }
  }
}

}  // namespace
