#include "ControllerConsole.h"

#include <sim/SimulatedMixer.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace {

using sim::SimulatedComputer;
using sim::SimulatedMixer;
using sim::SimulationConsole;

// A command on the mixer at the location.
SimulationConsole::Command onMixer(
    std::function<void(SimulatedMixer& mixer, std::istream& arguments)> command) {
  return [command](SimulatedComputer& computer, uint32_t location, std::istream& arguments) {
    const auto mixer = SimulationConsole::sideAt<SimulatedMixer>(computer, location);
    if (mixer == nullptr) return false;
    command(*mixer, arguments);
    return true;
  };
}

// "test", or a level in dB from -100 to 10 as tenths; none for anything else.
std::optional<sim::MeterSignal> meterSignal(const std::string& word) {
  if (word == "test") return sim::MeterSignal{.moving = true};
  size_t used = 0;
  double db = 0;
  try {
    db = std::stod(word, &used);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (used != word.size() || !(db >= -100 && db <= 10)) return std::nullopt;
  return sim::MeterSignal{.db = int16_t(std::lround(db * 10))};
}

}  // namespace

std::shared_ptr<SimulationConsole> startControllerConsole(SimulatedComputer* computer,
                                                          const sim::Machine& machine) {
  std::map<std::string, SimulationConsole::Command> commands;
  commands["knob"] = onMixer([](SimulatedMixer& mixer, std::istream& in) {
    int id = -1;
    int channel = -1;
    int32_t value = 0;
    in >> id >> channel >> value;
    const bool turned = in && id >= 0 && id <= 0xFFFF && channel >= 0 && channel <= 0xFFFF &&
                        mixer.turnKnob(uint16_t(id), uint16_t(channel), value);
    std::printf(turned ? "ok\n" : "no parameter\n");
  });
  commands["parameter"] = onMixer([](SimulatedMixer& mixer, std::istream& in) {
    int id = -1;
    int channel = -1;
    in >> id >> channel;
    std::optional<int32_t> value;
    if (in && id >= 0 && id <= 0xFFFF && channel >= 0 && channel <= 0xFFFF)
      value = mixer.parameter(uint16_t(id), uint16_t(channel));
    if (value)
      std::printf("%d\n", int(*value));
    else
      std::printf("no parameter\n");
  });
  commands["meter"] = onMixer([](SimulatedMixer& mixer, std::istream& in) {
    std::string source;
    std::string level;
    in >> source >> level;
    const std::optional<sim::MeterSignal> signal = meterSignal(level);
    if (!signal)
      std::printf("no meter level\n");
    else
      std::printf(mixer.setMeterSource(source, *signal) ? "ok\n" : "no meter source\n");
  });
  commands["unplug"] = [](SimulatedComputer& computer, uint32_t location, std::istream&) {
    if (!computer.unplug(location)) return false;
    std::printf("ok\n");
    return true;
  };
  commands["plug"] = [devices = machine.devices](SimulatedComputer& computer, uint32_t location,
                                                 std::istream&) {
    for (const sim::MachineDevice& device : devices) {
      if (device.locationID != location) continue;
      std::string error;
      std::printf("%s\n", computer.plug(device, error) ? "ok" : error.c_str());
      return true;
    }
    return false;
  };
  return SimulationConsole::startIfAsked(computer, std::move(commands));
}

void stopControllerConsole(SimulationConsole& console, const sim::Machine& machine) {
  console.stop([&machine](SimulatedComputer& computer) {
    for (const sim::MachineDevice& device : machine.devices) {
      if (const auto mixer = SimulationConsole::sideAt<SimulatedMixer>(computer, device.locationID))
        for (uint32_t category : mixer->stores())
          std::printf("0x%08x store %u\n", device.locationID, category);
    }
    std::printf("end\n");
  });
}
