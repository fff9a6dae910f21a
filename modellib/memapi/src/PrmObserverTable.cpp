#include "PrmObserverTable.h"

#include <algorithm>

namespace {

auto findObserver(const PrmObserverTable::List& list, IPrmObserver* observer) {
  return std::find_if(list.begin(), list.end(), [observer](const PrmObserverTable::Entry& entry) {
    return entry.observer == observer;
  });
}

}  // namespace

void PrmObserverTable::add(uint32_t key, IPrmObserver* observer) {
  Snapshot& list = lists_[key];
  auto next = list ? std::make_shared<List>(*list) : std::make_shared<List>();
  next->push_back({observer, nextSerial_++});
  list = std::move(next);
  ++generation_;
}

bool PrmObserverTable::remove(uint32_t key, IPrmObserver* observer) {
  auto found = lists_.find(key);
  if (found == lists_.end()) return false;
  const List& current = *found->second;
  auto entry = findObserver(current, observer);
  if (entry != current.end()) {
    auto next = std::make_shared<List>(current);
    next->erase(next->begin() + (entry - current.begin()));
    found->second = std::move(next);
    ++generation_;
  }
  return true;
}

bool PrmObserverTable::contains(uint32_t key, IPrmObserver* observer) const {
  auto found = lists_.find(key);
  if (found == lists_.end()) return false;
  return findObserver(*found->second, observer) != found->second->end();
}

bool PrmObserverTable::registered(uint32_t key, uint64_t serial) const {
  auto found = lists_.find(key);
  if (found == lists_.end()) return false;
  const List& list = *found->second;
  return std::any_of(list.begin(), list.end(),
                     [serial](const Entry& entry) { return entry.serial == serial; });
}

PrmObserverTable::Snapshot PrmObserverTable::snapshot(uint32_t key) const {
  auto found = lists_.find(key);
  return found == lists_.end() ? nullptr : found->second;
}
