/*
 * Reads commands from standard input on a detached thread and runs them against the simulated
 * computer, one answer at a time. The lock keeps a command from running while stop detaches the
 * computer.
 */
#include "sim/SimulationConsole.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <thread>

namespace sim {

std::shared_ptr<SimulationConsole> SimulationConsole::startIfAsked(
    SimulatedComputer* computer, std::map<std::string, Command> commands) {
  const char* asked = std::getenv("VELMOR_SIM_CONSOLE");
  // Only the exact value 1 turns the console on.
  if (computer == nullptr || asked == nullptr || std::string(asked) != "1") return nullptr;
  auto console = std::make_shared<SimulationConsole>(computer, std::move(commands));
  // Detached: it blocks reading standard input until the process ends.
  std::thread([console] { console->serve(); }).detach();
  return console;
}

// Waits for a running command, then makes the last call. Later commands find no computer and
// answer "no device".
void SimulationConsole::stop(const std::function<void(SimulatedComputer&)>& last) {
  std::lock_guard held(lock_);
  if (computer_ != nullptr && last) last(*computer_);
  std::fflush(stdout);
  computer_ = nullptr;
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
  // Base 0 accepts both decimal and 0x forms; a missing or unreadable location becomes 0.
  const uint32_t location = uint32_t(std::strtoul(locationText.c_str(), nullptr, 0));
  std::lock_guard held(lock_);
  const auto found = commands_.find(command);
  if (computer_ == nullptr) {
    std::printf("no device\n");
  } else if (found == commands_.end()) {
    std::printf("unknown command\n");
  } else if (!found->second(*computer_, location, in)) {
    std::printf("no device\n");
  }
  std::fflush(stdout);
}

}  // namespace sim
