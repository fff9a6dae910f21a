#pragma once
// On Linux, for tests of an application as a user runs it: with
// VELMOR_SIM_CONSOLE=1 a thread reads commands for the simulated computer's
// devices from standard input, one a line ("<command> <location> ..."), and
// each command answers on standard output. Unknown commands answer "unknown
// command"; a command that finds nothing at the location, and every command
// once the console has stopped, "no device". The applications give the
// commands. Not part of an application on its platform.

#include <sim/MachineFile.h>
#include <sim/SimulatedComputer.h>

#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace sim {

class SimulationConsole {
 public:
  // Runs with the console's lock held, reads its further words from
  // arguments, prints its answer; false when nothing is at the location.
  using Command =
      std::function<bool(SimulatedComputer& computer, uint32_t location, std::istream& arguments)>;

  // Null unless the environment asks for it and there is a computer.
  static std::shared_ptr<SimulationConsole> startIfAsked(SimulatedComputer* computer,
                                                         std::map<std::string, Command> commands);
  SimulationConsole(SimulatedComputer* computer, std::map<std::string, Command> commands)
      : computer_(computer), commands_(std::move(commands)) {}

  // After the application, before the computer goes: last has the computer
  // one more time; commands after it get no device.
  void stop(const std::function<void(SimulatedComputer&)>& last = {});

  // The first of the device's sides at the location that is a Side; null
  // for none.
  template <class Side>
  static std::shared_ptr<Side> sideAt(const SimulatedComputer& computer, uint32_t location) {
    for (const auto& port : computer.midiPorts(location))
      if (auto side = std::dynamic_pointer_cast<Side>(port)) return side;
    return nullptr;
  }

 private:
  void serve();
  void answer(const std::string& line);

  std::mutex lock_;  // guards computer_
  SimulatedComputer* computer_;
  const std::map<std::string, Command> commands_;
};

}  // namespace sim
