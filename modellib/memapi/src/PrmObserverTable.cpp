#include "PrmObserverTable.h"

#include <algorithm>

void PrmObserverTable::add(uint32_t key, IPrmObserver* observer) {
  Snapshot& list = lists_[key];
  auto next = list ? std::make_shared<List>(*list) : std::make_shared<List>();
  next->push_back(observer);
  list = std::move(next);
}

bool PrmObserverTable::remove(uint32_t key, IPrmObserver* observer) {
  auto found = lists_.find(key);
  if (found == lists_.end()) return false;
  const List& current = *found->second;
  auto entry = std::find(current.begin(), current.end(), observer);
  if (entry != current.end()) {
    auto next = std::make_shared<List>(current);
    next->erase(next->begin() + (entry - current.begin()));
    found->second = std::move(next);
  }
  return true;
}

bool PrmObserverTable::contains(uint32_t key, IPrmObserver* observer) const {
  auto found = lists_.find(key);
  if (found == lists_.end()) return false;
  const List& list = *found->second;
  return std::find(list.begin(), list.end(), observer) != list.end();
}

PrmObserverTable::Snapshot PrmObserverTable::snapshot(uint32_t key) const {
  auto found = lists_.find(key);
  return found == lists_.end() ? nullptr : found->second;
}
