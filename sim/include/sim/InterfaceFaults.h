#pragma once
// Fault switches of a simulated audio interface's settings protocol. Each
// applies to every request from the moment it is set, until it is set back.

#include <sim/MixerFaults.h>

#include <optional>
#include <string>

namespace sim {

struct InterfaceFaults {
  // How replies travel: split (splitAt), delayed (replyDelayNanos), 13-byte
  // (truncateBy 1) or 15-byte (one byte of garbage before each).
  MixerFaults delivery{};
  // Set requests change the value but get no answer.
  bool ignoreSets = false;
  // No request gets an answer.
  bool silent = false;
  // Replies go out in pairs, two in one delivery.
  bool joinPairs = false;
  // Two letters: every reply names this item in place of the one asked.
  std::optional<std::string> wrongItem{};
};

}  // namespace sim
