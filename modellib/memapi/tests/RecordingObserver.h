#pragma once
// A host parameter observer that keeps its notifications and may run an
// action from inside its callback.

#include <ModelLib/IPrmObserver.h>

#include <functional>
#include <string>
#include <vector>

struct PrmUpdate {
  uint16_t id;
  uint16_t channel;
  int32_t value;
  std::string text;
  bool operator==(const PrmUpdate&) const = default;
};

class RecordingObserver final : public IPrmObserver {
 public:
  std::function<void(const PrmUpdate&)> onUpdate;

  int prmUpdate(uint16_t id, uint16_t channel, int32_t value, const char* text) override {
    updates_.push_back({id, channel, value, text});
    if (onUpdate) onUpdate(updates_.back());
    return 0;
  }
  int prmPropertyUpdate(uint16_t, uint16_t, int32_t, int32_t, int32_t, bool, const char*) override {
    return 0;
  }

  const std::vector<PrmUpdate>& updates() const { return updates_; }
  void clear() { updates_.clear(); }

 private:
  std::vector<PrmUpdate> updates_;
};
