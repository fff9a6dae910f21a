#pragma once
// A QK mixer on one simulated MIDI port, written from the device's side of the
// mixer protocol: it joins the computer's pieces into messages, answers them
// from its parameter memory, streams meters while the computer's active sense
// keeps arriving, and reports its own knob turns. What it sends goes out on a
// thread of its own, in deliveries of at most 2048 bytes, waiting only on the
// platform clock; make a mixer after a test has chosen its clock.

#include <sim/MeterSignal.h>
#include <sim/MidiDeviceSide.h>
#include <sim/MixerFaults.h>
#include <sim/MixerProfile.h>
#include <sim/UpdateFaults.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

namespace mixer {
class MixerMemory;
class MixerMode;
class ParameterMode;
class UpdateMode;
class HostMessageAssembler;
class ReplyOutbox;
struct MixerState;
}  // namespace mixer

class SimulatedMixer final : public MidiDeviceSide {
 public:
  // The profile's model number must be 0 or 1.
  explicit SimulatedMixer(MixerProfile profile);
  ~SimulatedMixer() override;
  SimulatedMixer(const SimulatedMixer&) = delete;
  SimulatedMixer& operator=(const SimulatedMixer&) = delete;

  void connect(ToHost toHost) override;
  void fromHost(std::span<const uint8_t> bytes) override;

  // The mixer's controls, for tests and the simulated computer.
  const MixerProfile& profile() const { return profile_; }
  // A knob turned on the mixer: the value is stored clamped and the computer
  // is told; false for an address without an element. The flagged form asks
  // the computer to count the report as a change even when the value is the
  // one it holds.
  bool turnKnob(uint16_t id, uint16_t channel, int32_t value, bool flagged = false);
  std::optional<int32_t> parameter(uint16_t id, uint16_t channel, uint16_t index = 0);
  uint16_t channelCount(uint16_t id);
  uint16_t elementCount(uint16_t id);
  void setFaults(const MixerFaults& faults);
  // The values the next meter messages carry (profile().meterCount each);
  // until told otherwise every meter is silent.
  void setMeterValues(std::vector<uint16_t> levels, std::vector<int16_t> db);
  // Every value of one meter source, named by its meter key ("meter_pc_in");
  // false, and nothing changed, for a name that is none.
  bool setMeterSource(std::string_view source, MeterSignal signal);

  // Firmware update. Entering and leaving update mode reboots the mixer: it
  // leaves the USB bus and comes back. The handler, called with the mixer's
  // lock held, must have that done on another thread.
  void setBusDropHandler(std::function<void()> handler);
  bool inUpdateMode();
  void setUpdateFaults(const UpdateFaults& faults);
  // What the mixer's flash holds of a sector of the area type; none when
  // never written.
  std::optional<std::vector<uint8_t>> flashSector(const std::string& type, uint16_t number);
  // The version records the mixer reports: 16 bytes each, name then version.
  std::string firmwareVersion();
  void setFirmwareVersion(std::string records);
  // The edition the model-id request answers: 0 standard, 1 collaboration.
  uint8_t modelId();
  void setModelId(uint8_t id);
  // The HDMI input's ten codes (each below 0x80), which the HDMI request
  // answers; with report the mixer also sends them at once, as on a change of
  // the signal. False, and nothing changed, for any other list.
  bool setHdmiInfo(std::vector<uint8_t> codes, bool report);
  // The settings categories of the stores the computer asked for, in turn.
  std::vector<uint32_t> stores();
  // Messages of the computer that another message's bytes broke into.
  size_t interleavedMessages();

 private:
  void meterTick();
  void take(std::span<const uint8_t> message);

  const MixerProfile profile_;
  std::mutex mutex_;
  std::unique_ptr<mixer::MixerState> state_;
  std::unique_ptr<mixer::MixerMemory> memory_;
  std::unique_ptr<mixer::HostMessageAssembler> assembler_;
  std::unique_ptr<mixer::ParameterMode> parameterMode_;
  std::unique_ptr<mixer::UpdateMode> updateMode_;
  std::function<void()> busDrop_;
  // The mode the computer's messages go to.
  mixer::MixerMode* mode_ = nullptr;
  // Last: its thread calls back into the members above, so it stops first.
  std::unique_ptr<mixer::ReplyOutbox> outbox_;
};

// A mixer of the named model ("QK10", "QK20"); null for any other name.
std::unique_ptr<SimulatedMixer> makeSimulatedMixer(std::string_view model);

}  // namespace sim
