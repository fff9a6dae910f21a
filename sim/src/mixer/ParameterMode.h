#pragma once
// The mixer in normal operation: it answers the mixer protocol from its
// parameter memory and streams meters while the computer's active sense keeps
// arriving.

#include <cstdint>
#include <optional>
#include <span>

#include "HostRequest.h"
#include "HostRequestDecoder.h"
#include "MixerMode.h"
#include "MixerReplyEncoder.h"

namespace sim::mixer {

class MixerMemory;
class ReplyOutbox;
struct MixerState;

class ParameterMode final : public MixerMode {
 public:
  // The computer sends active sense every second; meters stop when none has
  // come for this long.
  static constexpr uint64_t kActiveSenseTimeout = 2'500'000'000;
  static constexpr uint64_t kMeterInterval = 50'000'000;

  ParameterMode(MixerMemory& memory, MixerState& state, ReplyOutbox& outbox);

  void handleMessage(std::span<const uint8_t> message, uint64_t now) override;
  void tick(uint64_t now) override;

  // A knob turned on the mixer: stored, then reported to the computer.
  bool turnKnob(uint16_t id, uint16_t channel, int32_t value, bool flagged);
  // The HDMI codes sent unasked, as on a change of the input signal.
  void reportHdmiInfo();
  // The mixer reboots (into its update mode): the meter stream ends until
  // the computer asks for it again.
  void stopMeters();

 private:
  void handle(const HostRequest& request, uint64_t now);
  void answerParameter(const HostRequest& request);
  void answerDump(const HostRequest& request);
  void takeDump(const HostRequest& request);
  // Clears the dirty flags of the categories and reports them.
  void clearDirty(uint32_t categories);
  void reportDirty(uint32_t categories);
  void startMetersIfDue(uint64_t now);
  bool activeSenseFresh(uint64_t now) const;
  MixerReplyEncoder encoder() const;
  MixerReplyEncoder encoder(bool badChecksum) const;
  void answer(std::vector<uint8_t> message);

  MixerMemory& memory_;
  MixerState& state_;
  ReplyOutbox& outbox_;
  const HostRequestDecoder decoder_;
  bool metersRequested_ = false;
  bool meterTicking_ = false;
  std::optional<uint64_t> lastActiveSense_;
};

}  // namespace sim::mixer
