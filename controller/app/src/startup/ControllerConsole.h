#pragma once
// The QK Controller's commands on the simulation console
// (sim/SimulationConsole.h), for tests of the application as a user runs it;
// a mixer is named by its location id, a parameter by its id and channel:
//   knob <location> <id> <channel> <value>   the knob turned on the mixer:
//                                            "ok", or "no parameter"
//   parameter <location> <id> <channel>      the mixer's value, or "no parameter"
//   meter <location> <source> <level>        every value of a meter source
//                                            (a meter key, "meter_pc_in") at
//                                            a level in dB from -100 to 10,
//                                            or "test" for a moving test
//                                            signal: "ok", "no meter source"
//                                            or "no meter level"
//   unplug <location>                        the mixer pulled out: "ok"
//   plug <location>                          the machine's mixer of that
//                                            location plugged in again (a
//                                            fresh one): "ok", or why not
//   texts                                    every visible text of the
//                                            application's windows that is
//                                            elided or wrapped inside a word
//                                            though it has room
//                                            (TextsThatDoNotFit.h), a line
//                                            each: "<window title>: elided:
//                                            \"<text>\" (<width> of <implicit
//                                            width>) at <x>,<y> <w>x<h>" or
//                                            "<window title>: wrapped inside
//                                            a word: \"<text>\" at <x>,<y>
//                                            <w>x<h>"; "no window" while
//                                            there is none to read, "no
//                                            answer" when the windows' thread
//                                            gave none within 30 s; then "end"
// When the application has ended (stopControllerConsole), the stores every
// mixer received follow as "<location> store <settings category>" lines, then
// "end". Not part of the application on its platform.

#include <sim/SimulatedComputer.h>
#include <sim/SimulationConsole.h>

#include <memory>

class QCoreApplication;

// Null unless the environment asks for it.
std::shared_ptr<sim::SimulationConsole> startControllerConsole(sim::SimulatedComputer* computer,
                                                               const sim::Machine& machine);
// On the GUI thread once the application object is made: from then until it
// is destroyed the texts command reads its windows.
void letControllerConsoleSeeWindows(QCoreApplication* application);
void stopControllerConsole(sim::SimulationConsole& console, const sim::Machine& machine);
