#include <AppKit/NSApplicationMain.h>
#include <sim/MachineFile.h>
#include <sim/SimulatedComputer.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "ControlPanelNibs.h"
#include "USBControlPanelApp.h"

namespace {

// On Linux the computer the panel runs on is simulated in this process, built
// from the machine file the run script names; without one there is no device.
std::unique_ptr<sim::SimulatedComputer> startSimulatedComputer() {
  const char* path = std::getenv("VELMOR_MACHINE_FILE");
  if (path == nullptr || *path == '\0') return nullptr;
  sim::Machine machine;
  std::string error;
  std::unique_ptr<sim::SimulatedComputer> computer;
  if (sim::MachineFile::read(path, machine, error))
    computer = sim::SimulatedComputer::start(machine, error);
  if (computer == nullptr) std::fprintf(stderr, "%s: %s\n", path, error.c_str());
  return computer;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::unique_ptr<sim::SimulatedComputer> computer = startSimulatedComputer();
  RegisterControlPanelNibs();
  // The principal class: made first, so it is the shared application.
  new USBControlPanelApp;
  return NSApplicationMain(argc, const_cast<const char**>(argv));
}
