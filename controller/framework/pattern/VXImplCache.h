#pragma once

#include <map>
#include <memory>
#include <tuple>

// The weak-reference cache behind every framework service: an implementation
// lives as long as some facade holds it, and facades asking for the same key
// meanwhile share it. Slots are never removed; an expired one is refilled.
template <class Impl, class... Keys>
class VXImplCache {
 public:
  using Factory = Impl* (*)(const Keys&...);

  explicit VXImplCache(Factory factory) : factory_(factory) {}

  std::shared_ptr<Impl> acquire(const Keys&... keys) {
    std::weak_ptr<Impl>& slot = slots_[std::tuple<Keys...>(keys...)];
    if (std::shared_ptr<Impl> alive = slot.lock(); alive != nullptr) return alive;
    // A failed creation is stored too, as a null reference: the next request
    // tries again.
    std::shared_ptr<Impl> created(factory_(keys...));
    slot = created;
    return created;
  }

 private:
  const Factory factory_;
  std::map<std::tuple<Keys...>, std::weak_ptr<Impl>> slots_;
};
