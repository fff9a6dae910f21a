#pragma once
// One device's copy of a specification key table: per key the model's values
// (numbers, or pointers to the plug-in's texts, valid while it is loaded).

#include <memory>

class Hardware;

template <typename T, typename E, int N>
class TSpecContainer {
 public:
  explicit TSpecContainer(Hardware* hardware) : hardware_(hardware) {}
  TSpecContainer(const TSpecContainer&) = delete;
  TSpecContainer& operator=(const TSpecContainer&) = delete;
  // The arrays are owned, so a container deleted without clear leaks nothing.
  virtual ~TSpecContainer() = default;

  virtual bool initialize() { return load(); }
  virtual void clear() {
    for (Entry& entry : entries_) entry.values.reset();
  }
  // 0 for an index outside the table or a key the model does not know.
  virtual unsigned short getCount(E index) {
    return index >= 0 && index < N ? entries_[index].count : 0;
  }
  virtual bool getValue(T& value, E index, int sub) {
    if (index < 0 || index >= N) return false;
    const Entry& entry = entries_[index];
    if (!entry.values || sub < 0 || sub >= entry.count) return false;
    value = entry.values[size_t(sub)];
    return true;
  }
  virtual bool load() = 0;

 protected:
  struct Entry {
    unsigned short count = 0;
    std::unique_ptr<T[]> values;
  };

  // A copy of the model's values becomes the entry.
  void setEntry(E index, const T* values, int count) {
    auto copy = std::make_unique<T[]>(size_t(count));
    for (int i = 0; i < count; ++i) copy[size_t(i)] = values[i];
    entries_[index].values = std::move(copy);
    entries_[index].count = static_cast<unsigned short>(count);
  }

  Hardware* hardware_;
  Entry entries_[N];
};
