#pragma once
// A TK, LM or DJ audio interface on its one simulated MIDI port, written
// from the device's side of the control panel's settings protocol: it joins
// the computer's bytes into 14-byte requests and answers the get and set
// requests of the items its model carries (others get no answer). It also
// publishes its audio device through the Core Audio client face, under the
// identifier the kernel driver gives it (by serial number when it reports
// one, else by location with ":SS" on a SuperSpeed connection), with its
// input format, running state and hog-mode owner. Answers go out on a thread of its own, waiting
// only on the platform clock; make an interface after a test has chosen its clock.

#include <CoreAudio/AudioHardware.h>
#include <sim/InterfaceFaults.h>
#include <sim/MidiDeviceSide.h>
#include <sim/UsbDeviceProfile.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sim {

namespace mixer {
class ReplyOutbox;
}
class InterfaceAudioDevice;

class SimulatedInterface final : public MidiDeviceSide {
 public:
  // The items in protocol order: "PM", "AL", "LM", "UT", "SR", "CS".
  static constexpr std::array<const char*, 6> kItems = {"PM", "AL", "LM", "UT", "SR", "CS"};

  // carries: the items of kItems the model has.
  SimulatedInterface(const UsbDeviceProfile& profile, std::array<bool, 6> carries);
  // Unpublishes the audio device.
  ~SimulatedInterface() override;
  SimulatedInterface(const SimulatedInterface&) = delete;
  SimulatedInterface& operator=(const SimulatedInterface&) = delete;

  void connect(ToHost toHost) override;
  void fromHost(std::span<const uint8_t> bytes) override;

  // The item's value; none for an item the model lacks or an unknown name.
  std::optional<uint8_t> value(const std::string& item);
  // Set on the device itself (no reply is sent); false as value() is empty.
  bool setValue(const std::string& item, uint8_t value);
  void setFaults(const InterfaceFaults& faults);
  // Every complete request the computer sent, in order.
  std::vector<std::vector<uint8_t>> requests();

  // The audio device.
  AudioObjectID audioDevice() const;
  const std::string& audioUID() const { return uid_; }
  void setAudioRunning(bool running);
  // The input format's non-mixable (integer) state, as a client chose it.
  void setMixable(bool mixable);
  bool isMixable() const;
  // The process that has the audio device to itself; −1 for none.
  void setHogModeOwner(pid_t owner);

 private:
  void answer(const std::vector<uint8_t>& request);

  const std::array<bool, 6> carries_;
  const std::string uid_;
  std::mutex lock_;  // guards everything below but the outbox
  std::array<uint8_t, 6> values_{};
  InterfaceFaults faults_;
  std::vector<uint8_t> incoming_;
  std::vector<std::vector<uint8_t>> requests_;
  bool pairOpen_ = false;
  std::shared_ptr<InterfaceAudioDevice> audio_;
  // Last: its thread delivers until it is gone.
  std::unique_ptr<mixer::ReplyOutbox> outbox_;
};

}  // namespace sim
