#pragma once
// The control panel's commands on the simulation console
// (sim/SimulationConsole.h), for tests of the application as a user runs it
// (a device is named by its location id):
//   requests <location>        every request the device received, as
//                              "<item> <byte 12 in hex>" lines, then "end"
//   mixable <location> <0|1>   the device's input format made (non-)mixable,
//                              then "ok"
// When the application has ended (stopPanelConsole), the requests every
// device received follow as "<location> <item> <byte 12 in hex>" lines, then
// "end". Not part of the application on its platform.

#include <sim/SimulatedComputer.h>
#include <sim/SimulationConsole.h>

#include <memory>

// Null unless the environment asks for it.
std::shared_ptr<sim::SimulationConsole> startPanelConsole(sim::SimulatedComputer* computer);
void stopPanelConsole(sim::SimulationConsole& console, const sim::Machine& machine);
