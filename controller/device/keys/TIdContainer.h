#pragma once
// One device's resolution of a key table into ids: per key its first id (or
// first meter position), how many there are and a value for each. A base of
// 65535 marks a key the model does not know.

#include <cstring>
#include <memory>

class Hardware;

template <typename E, int N>
class TIdContainer {
 public:
  static constexpr unsigned short kUnresolved = 65535;

  explicit TIdContainer(Hardware* hardware) : hardware_(hardware) {}
  TIdContainer(const TIdContainer&) = delete;
  TIdContainer& operator=(const TIdContainer&) = delete;
  // The arrays are owned, so a container deleted without clear leaks nothing.
  virtual ~TIdContainer() = default;

  virtual bool initialize() { return load(); }
  // Frees every array and sets the counts to 0; the bases stay.
  virtual void clear() {
    for (Entry& entry : entries_) {
      entry.values.reset();
      entry.count = 0;
    }
  }
  virtual bool getBase(unsigned short& base, E index) {
    if (!resolved(index)) return false;
    base = entries_[index].base;
    return true;
  }
  virtual bool getCount(unsigned short& count, E index) {
    if (!resolved(index)) return false;
    count = entries_[index].count;
    return true;
  }
  virtual bool getValue(unsigned short& value, E index, int sub) {
    if (!inRange(index)) return false;
    const Entry& entry = entries_[index];
    if (!entry.values || sub < 0 || sub >= entry.count) return false;
    value = entry.values[size_t(sub)];
    return true;
  }
  virtual bool setValues(E index, unsigned short count, const unsigned short* values) {
    if (!inRange(index) || values == nullptr) return false;
    auto copy = std::make_unique<unsigned short[]>(count);
    if (count > 0) std::memcpy(copy.get(), values, count * sizeof(unsigned short));
    entries_[index].values = std::move(copy);
    entries_[index].count = count;
    return true;
  }
  virtual bool setEntry(E index, unsigned short base, unsigned short count,
                        const unsigned short* values) {
    if (!setValues(index, count, values)) return false;
    entries_[index].base = base;
    return true;
  }
  virtual bool load() = 0;

 protected:
  struct Entry {
    unsigned short base = 0;
    unsigned short count = 0;
    std::unique_ptr<unsigned short[]> values;
  };

  // Marks every entry unresolved, then resolve(index) sets the entry of each
  // key the model knows and answers whether it did. True when at least one did.
  template <typename Resolve>
  bool loadEach(Resolve resolve) {
    bool anyResolved = false;
    for (int i = 0; i < N; ++i) {
      markUnresolved(E(i));
      if (resolve(E(i))) anyResolved = true;
    }
    return anyResolved;
  }

  // Whether count ids (or positions) from first stay below the mark of an
  // unresolved key; past it they would wrap around to those of other keys.
  static bool fitsBelowMark(unsigned short first, unsigned short count) {
    return int(first) + count <= kUnresolved;
  }

  static bool inRange(E index) { return index >= 0 && index < N; }
  bool resolved(E index) const { return inRange(index) && entries_[index].base != kUnresolved; }
  void markUnresolved(E index) {
    entries_[index].base = kUnresolved;
    entries_[index].count = 0;
    entries_[index].values.reset();
  }

  Hardware* hardware_;
  Entry entries_[N];
};
