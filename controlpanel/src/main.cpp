#include <AppKit/NSApplicationMain.h>
#include <sim/MachineFile.h>
#include <sim/SimulatedComputer.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "ControlPanelNibs.h"
#include "SimulationConsole.h"
#include "USBControlPanelApp.h"

namespace {

// On Linux the computer the panel runs on is simulated in this process, built
// from the machine file the run script names; without one there is no device.
std::unique_ptr<sim::SimulatedComputer> startSimulatedComputer(sim::Machine& machine) {
  const char* path = std::getenv("VELMOR_MACHINE_FILE");
  if (path == nullptr || *path == '\0') return nullptr;
  std::string error;
  std::unique_ptr<sim::SimulatedComputer> computer;
  if (sim::MachineFile::read(path, machine, error))
    computer = sim::SimulatedComputer::start(machine, error);
  if (computer == nullptr) std::fprintf(stderr, "%s: %s\n", path, error.c_str());
  return computer;
}

}  // namespace

int main(int argc, char* argv[]) {
  sim::Machine machine;
  const std::unique_ptr<sim::SimulatedComputer> computer = startSimulatedComputer(machine);
  const std::shared_ptr<SimulationConsole> console =
      SimulationConsole::startIfAsked(computer.get(), machine);
  RegisterControlPanelNibs();
  // The principal class: made first, so it is the shared application.
  new USBControlPanelApp;
  const int status = NSApplicationMain(argc, const_cast<const char**>(argv));
  if (console != nullptr) console->stop();
  return status;
}
