#include <AppKit/NSApplicationMain.h>
#include <sim/SimulatedComputer.h>

#include <memory>

#include "ControlPanelNibs.h"
#include "PanelConsole.h"
#include "USBControlPanelApp.h"

int main(int argc, char* argv[]) {
  sim::Machine machine;
  // On Linux the computer the panel runs on is simulated in this process, built
  // from the machine file the run script names; without one there is no device.
  const std::unique_ptr<sim::SimulatedComputer> computer =
      sim::SimulatedComputer::startFromEnvironment(machine);
  const std::shared_ptr<sim::SimulationConsole> console = startPanelConsole(computer.get());
  RegisterControlPanelNibs();
  // The principal class: made first, so it is the shared application.
  new USBControlPanelApp;
  const int status = NSApplicationMain(argc, const_cast<const char**>(argv));
  if (console != nullptr) stopPanelConsole(*console, machine);
  return status;
}
