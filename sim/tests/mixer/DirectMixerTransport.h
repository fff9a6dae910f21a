#pragma once
// A transport straight to a mixer's device side: a message goes out in
// pieces of 256 bytes, as the bulk plug-in sends it; each call of the mixer's
// way back is one delivery.

#include <sim/MidiDeviceSide.h>

#include <mutex>

#include "HostTransport.h"

namespace mixertest {

class DirectMixerTransport final : public HostTransport {
 public:
  explicit DirectMixerTransport(sim::MidiDeviceSide& device);
  ~DirectMixerTransport() override;

  void send(std::span<const uint8_t> message) override;
  std::vector<std::vector<uint8_t>> take() override;

 private:
  sim::MidiDeviceSide& device_;
  std::mutex mutex_;
  std::vector<std::vector<uint8_t>> received_;
};

}  // namespace mixertest
