/*
 * Keeps observer lists in a flat array for the model's own keys and in a map for the rest. add and
 * remove copy the current list, edit the copy and hand it to replace, which swaps it in and counts
 * the change. Readers go through find, so a key never used and an empty slot look alike.
 */
#include "PrmObserverTable.h"

#include <algorithm>
#include <utility>

namespace {

auto findObserver(const PrmObserverTable::List& list, IPrmObserver* observer) {
  return std::find_if(list.begin(), list.end(), [observer](const PrmObserverTable::Entry& entry) {
    return entry.observer == observer;
  });
}

}  // namespace

const PrmObserverTable::Shared* PrmObserverTable::find(uint32_t key) const {
  if (dense(key)) {
    if (dense_.empty() || !dense_[place(key)]) return nullptr;
    return &dense_[place(key)];
  }
  // A slot left empty by an allocation that failed holds no list.
  auto found = sparse_.find(key);
  return found == sparse_.end() || !found->second ? nullptr : &found->second;
}

PrmObserverTable::Shared* PrmObserverTable::find(uint32_t key) {
  return const_cast<Shared*>(std::as_const(*this).find(key));
}

PrmObserverTable::Shared& PrmObserverTable::slot(uint32_t key) {
  if (!dense(key)) return sparse_[key];
  // Sized once, at the first dense add, so slot references stay valid afterwards.
  if (dense_.empty()) dense_.resize(size_t{kDenseIds} * kDenseChannels);
  return dense_[place(key)];
}

void PrmObserverTable::replace(Shared& list, Shared next) {
  // Outside a walk the old list can go at once; during one it is parked so that the walker's
  // pointer stays good.
  if (walks_ > 0 && list) retired_.push_back(std::move(list));
  list = std::move(next);
  ++generation_;
}

void PrmObserverTable::add(uint32_t key, IPrmObserver* observer) {
  Shared& list = slot(key);
  auto next = list ? std::make_shared<List>(*list) : std::make_shared<List>();
  next->push_back({observer, nextSerial_++});
  // Makes room beforehand so that the push in replace cannot throw; a failed allocation leaves the
  // registrations as they were.
  retired_.reserve(retired_.size() + 1);
  replace(list, std::move(next));
}

bool PrmObserverTable::remove(uint32_t key, IPrmObserver* observer) {
  Shared* list = find(key);
  if (list == nullptr) return false;
  const List& current = **list;
  auto entry = findObserver(current, observer);
  if (entry != current.end()) {
    auto next = std::make_shared<List>(current);
    next->erase(next->begin() + (entry - current.begin()));
    retired_.reserve(retired_.size() + 1);
    // Removing the last observer leaves an empty list, so a later remove for this key still
    // answers true.
    replace(*list, std::move(next));
  }
  return true;
}

bool PrmObserverTable::contains(uint32_t key, IPrmObserver* observer) const {
  const List* found = list(key);
  return found != nullptr && findObserver(*found, observer) != found->end();
}

bool PrmObserverTable::registered(uint32_t key, uint64_t serial) const {
  const List* found = list(key);
  return found != nullptr &&
         std::any_of(found->begin(), found->end(),
                     [serial](const Entry& entry) { return entry.serial == serial; });
}

const PrmObserverTable::List* PrmObserverTable::list(uint32_t key) const {
  const Shared* found = find(key);
  return found != nullptr ? found->get() : nullptr;
}
