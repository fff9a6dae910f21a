#pragma once
// One simulated computer: its USB bus with the devices plugged in and the
// maker's USB MIDI driver that publishes their Core MIDI devices. Built from
// a machine (see MachineFile.h); a device's MIDI ports come from its model
// (DeviceModels.h). The process's root folder must be set before. A
// computer that serves audio also loads the kernel extensions installed below
// the root and runs the audio server over the HAL plug-ins installed there,
// so that the mixers' audio devices are published as on the hardware.

#include <PlatformCoreAudio/AudioServer.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/MachineFile.h"
#include "sim/SimulatedUsbDevice.h"
#include "sim/UsbBus.h"
#include "sim/UsbMidiDriver.h"

namespace sim {

class SimulatedComputer {
 public:
  enum class Audio { None, Served };

  // Writes the machine's "BulkModels" preference when it has one, starts the
  // audio when asked, then plugs its devices in order; null with a message
  // when that fails.
  static std::unique_ptr<SimulatedComputer> start(const Machine& machine, std::string& error,
                                                  Audio audio = Audio::None);
  // The computer an application runs on: read into machine from the file
  // VELMOR_MACHINE_FILE names and started, serving audio; null without one,
  // and with a message on standard error when it cannot be read or started.
  static std::unique_ptr<SimulatedComputer> startFromEnvironment(Machine& machine);
  // How long a mixer that reboots (into or out of its update mode) stays off
  // the bus. Each reboot runs on a thread of its own.
  static constexpr uint64_t kRebootNanos = 2'000'000'000;

  // Waits for the audio server's start, unplugs every device, then waits
  // for the reboots still under way (on virtual time the clock must move on
  // for them).
  ~SimulatedComputer();
  SimulatedComputer(const SimulatedComputer&) = delete;
  SimulatedComputer& operator=(const SimulatedComputer&) = delete;

  // False with a message for an unknown model or a taken location.
  bool plug(const MachineDevice& device, std::string& error);
  // False when no device is at the location.
  bool unplug(uint32_t locationID);
  // Takes the device off the bus and, after offNanos on the platform clock,
  // plugs it in again with the same device sides, as a device that reboots
  // comes back; false when none is there, or when it was unplugged while it
  // was off. Waits on the calling thread.
  bool reconnect(uint32_t locationID, uint64_t offNanos);

  // Calls served once the audio server's plug-ins have started and
  // published the devices plugged by then (on the thread that started them),
  // or at once when they have or the computer serves no audio. After
  // dropAudioServedCalls returns, no call is under way and none comes.
  void whenAudioServed(std::function<void()> served);
  void dropAudioServedCalls();

  // The device in the kernel registry; null when none is there.
  IOUSBHostDevice* usbHostDevice(uint32_t locationID) const;
  // The device's end of each of its MIDI ports; empty when none is there.
  std::vector<std::shared_ptr<MidiDeviceSide>> midiPorts(uint32_t locationID) const;

  // The profile a device of the machine is plugged in with.
  static UsbDeviceProfile profileOf(const MachineDevice& device);

 private:
  struct Plugged {
    std::shared_ptr<SimulatedUsbDevice> usb;
    IOUSBHostDevice* host;  // null while a reboot keeps it off the bus
    std::vector<std::shared_ptr<MidiDeviceSide>> ports;
  };

  SimulatedComputer() = default;
  bool serveAudio(std::string& error);
  static bool writeBulkModels(const std::vector<std::string>& models, std::string& error);
  // A mixer's device sides drop it off the bus to reboot; null to stop that.
  void handleReboots(const Plugged& plugged, uint32_t locationID, bool handle);

  // Goes after the devices: it has seen their audio devices go by then.
  std::unique_ptr<platform::coreaudio::AudioServer> audioServer_;
  std::thread audioStart_;  // loads the server's plug-ins
  std::mutex audioServedMutex_;
  bool audioServed_ = true;  // until the server starts; guarded by audioServedMutex_
  std::vector<std::function<void()>> audioServedCalls_;  // guarded by audioServedMutex_
  UsbBus bus_;
  UsbMidiDriver midiDriver_;
  // A reboot's thread plugs the device in again while others may unplug.
  mutable std::mutex plugMutex_;
  std::map<uint32_t, Plugged> devices_;  // by location
  std::mutex rebootsMutex_;
  std::vector<std::thread> reboots_;
};

}  // namespace sim
