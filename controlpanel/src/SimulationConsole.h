#pragma once
// On Linux, for tests of the application as a user runs it: with
// VELMOR_SIM_CONSOLE=1 a thread reads commands for the simulated computer's
// interfaces from standard input and answers on standard output, one line
// each (a device is named by its location id):
//   requests <location>        every request the device received, as
//                              "<item> <byte 12 in hex>" lines, then "end"
//   mixable <location> <0|1>   the device's input format made (non-)mixable
// When the application has ended, the requests every device received follow
// as "<location> <item> <byte 12 in hex>" lines, then "end".
// Not part of the application on its platform.

#include <sim/SimulatedComputer.h>
#include <sim/SimulatedInterface.h>

#include <memory>
#include <mutex>
#include <string>

class SimulationConsole {
 public:
  // Null unless the environment asks for it.
  static std::shared_ptr<SimulationConsole> startIfAsked(sim::SimulatedComputer* computer,
                                                         const sim::Machine& machine);
  SimulationConsole(sim::SimulatedComputer* computer, const sim::Machine& machine)
      : m_computer(computer), m_machine(machine) {}
  // After the application, before the computer goes: writes what the
  // devices received; commands after it get no device.
  void stop();

 private:
  void serve();
  void answer(const std::string& line);
  static void printRequests(sim::SimulatedInterface& device, const char* lead);

  std::mutex m_lock;  // guards m_computer
  sim::SimulatedComputer* m_computer;
  const sim::Machine m_machine;
};
