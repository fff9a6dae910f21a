/*
 * Hands messages to the mixer's device side by direct calls and queues what comes back through the
 * callback. The mutex lets take() empty that queue while another thread delivers.
 */
#include "DirectMixerTransport.h"

#include <algorithm>
#include <utility>

namespace mixertest {

namespace {

constexpr size_t kPiece = 256;

}  // namespace

DirectMixerTransport::DirectMixerTransport(sim::MidiDeviceSide& device) : device_(device) {
  device_.connect([this](std::span<const uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    received_.emplace_back(bytes.begin(), bytes.end());
  });
}

DirectMixerTransport::~DirectMixerTransport() {
  // The callback captures this, so it is replaced before the mutex and queue are destroyed.
  device_.connect({});
}

void DirectMixerTransport::send(std::span<const uint8_t> message) {
  for (size_t start = 0; start < message.size(); start += kPiece) {
    device_.fromHost(message.subspan(start, std::min(kPiece, message.size() - start)));
  }
}

std::vector<std::vector<uint8_t>> DirectMixerTransport::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(received_, {});
}

}  // namespace mixertest
