#pragma once
// One device's copy of a specification key table: per key the model's values
// (numbers, or pointers to the plug-in's texts, valid while it is loaded).

#include <ModelLib/IModelInfo.h>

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

  using Read = bool (*)(IModelInfo* info, const T*& values, int& count, const char* key);

  // Each entry becomes a copy of the model's values of its key, read with read;
  // an entry whose key fails is left as it is. True when at least one
  // key was read; false without an IModelInfo.
  bool loadKeys(IModelInfo* info, const char* const* keys, Read read) {
    if (info == nullptr) return false;
    bool anyLoaded = false;
    for (int i = 0; i < N; ++i) {
      const T* values = nullptr;
      int count = 0;
      if (!read(info, values, count, keys[i])) continue;
      auto copy = std::make_unique<T[]>(size_t(count));
      for (int j = 0; j < count; ++j) copy[size_t(j)] = values[j];
      entries_[i].values = std::move(copy);
      entries_[i].count = static_cast<unsigned short>(count);
      anyLoaded = true;
    }
    return anyLoaded;
  }

  Hardware* hardware_;
  Entry entries_[N];
};
