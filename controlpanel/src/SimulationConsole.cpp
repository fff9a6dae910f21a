/*
 * Serves a line-based console on a detached thread, answering from the simulated interfaces. The
 * thread loops in serve and gives each line to answer; stop writes the final listing and clears
 * m_computer. Both hold m_lock while they work, so an answer in progress ends before stop returns,
 * and a later one finds no device.
 */
#include "SimulationConsole.h"

#include <sim/SimulatedInterface.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

std::shared_ptr<SimulationConsole> SimulationConsole::startIfAsked(sim::SimulatedComputer* computer,
                                                                   const sim::Machine& machine) {
  const char* asked = std::getenv("VELMOR_SIM_CONSOLE");
  // The null test on asked comes first, since a std::string must not be built from a null pointer.
  if (computer == nullptr || asked == nullptr || std::string(asked) != "1") return nullptr;
  // The thread's lambda holds a reference of its own, so the console outlives the caller's
  // pointer.
  auto console = std::make_shared<SimulationConsole>(computer, machine);
  // Detached: it blocks reading standard input until the process ends.
  std::thread([console] { console->serve(); }).detach();
  return console;
}

// To be called once, while the computer still exists, because it reads the pointer that it then
// clears.
void SimulationConsole::stop() {
  std::lock_guard held(m_lock);
  for (const sim::MachineDevice& plugged : m_machine.devices) {
    for (const auto& port : m_computer->midiPorts(plugged.locationID)) {
      if (auto device = std::dynamic_pointer_cast<sim::SimulatedInterface>(port)) {
        char lead[16];
        std::snprintf(lead, sizeof lead, "0x%08x ", plugged.locationID);
        printRequests(*device, lead);
      }
    }
  }
  std::printf("end\n");
  std::fflush(stdout);
  m_computer = nullptr;
}

void SimulationConsole::printRequests(sim::SimulatedInterface& device, const char* lead) {
  for (const std::vector<uint8_t>& request : device.requests()) {
    if (request.size() == 14)
      std::printf("%s%c%c %02x\n", lead, request[10], request[11], request[12]);
  }
}

void SimulationConsole::serve() {
  std::string line;
  while (std::getline(std::cin, line)) answer(line);
}

void SimulationConsole::answer(const std::string& line) {
  std::istringstream in(line);
  std::string command;
  std::string locationText;
  in >> command >> locationText;
  // Base 0 accepts hex and decimal, so 0x10 and 16 name the same location; a missing location
  // reads as 0.
  const uint32_t location = uint32_t(std::strtoul(locationText.c_str(), nullptr, 0));
  std::lock_guard held(m_lock);
  std::shared_ptr<sim::SimulatedInterface> device;
  if (m_computer != nullptr) {
    for (const auto& port : m_computer->midiPorts(location)) {
      device = std::dynamic_pointer_cast<sim::SimulatedInterface>(port);
      if (device != nullptr) break;
    }
  }
  if (device == nullptr) {
    std::printf("no device\n");
  } else if (command == "requests") {
    printRequests(*device, "");
    std::printf("end\n");
  } else if (command == "mixable") {
    // Stays 1 when the line has no value.
    int mixable = 1;
    in >> mixable;
    device->setMixable(mixable != 0);
    std::printf("ok\n");
  } else {
    std::printf("unknown command\n");
  }
  // Flushed after each answer: output to a pipe is buffered, and a test waiting for the reply
  // would not see it.
  std::fflush(stdout);
}
