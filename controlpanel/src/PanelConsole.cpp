/*
 * Answers console commands about the simulated interfaces and lists what they received at the end.
 * startPanelConsole hands its commands to the console; each looks up the interface at the given
 * location and returns false when there is none. stopPanelConsole goes through the machine's
 * devices and prints through the same printRequests, with the location in front.
 */
#include "PanelConsole.h"

#include <sim/SimulatedInterface.h>

#include <cstdio>
#include <string>

namespace {

using sim::SimulatedComputer;
using sim::SimulatedInterface;
using sim::SimulationConsole;

void printRequests(SimulatedInterface& device, const char* lead) {
  for (const std::vector<uint8_t>& request : device.requests()) {
    // Bytes 10 and 11 are the item letters and byte 12 the value, so a get of the PM item prints
    // "PM 53"; a request of another length is left out.
    if (request.size() == 14)
      std::printf("%s%c%c %02x\n", lead, request[10], request[11], request[12]);
  }
}

}  // namespace

std::shared_ptr<SimulationConsole> startPanelConsole(SimulatedComputer* computer) {
  std::map<std::string, SimulationConsole::Command> commands;
  commands["requests"] = [](SimulatedComputer& computer, uint32_t location, std::istream&) {
    const auto device = SimulationConsole::sideAt<SimulatedInterface>(computer, location);
    if (device == nullptr) return false;
    printRequests(*device, "");
    std::printf("end\n");
    return true;
  };
  commands["mixable"] = [](SimulatedComputer& computer, uint32_t location, std::istream& in) {
    const auto device = SimulationConsole::sideAt<SimulatedInterface>(computer, location);
    if (device == nullptr) return false;
    // Stays 1 when no value follows the location.
    int mixable = 1;
    in >> mixable;
    device->setMixable(mixable != 0);
    std::printf("ok\n");
    return true;
  };
  return SimulationConsole::startIfAsked(computer, std::move(commands));
}

void stopPanelConsole(SimulationConsole& console, const sim::Machine& machine) {
  console.stop([&machine](SimulatedComputer& computer) {
    for (const sim::MachineDevice& plugged : machine.devices) {
      if (const auto device =
              SimulationConsole::sideAt<SimulatedInterface>(computer, plugged.locationID)) {
        // The lead needs 12 bytes: "0x", eight hex digits, a space and the closing zero.
        char lead[16];
        std::snprintf(lead, sizeof lead, "0x%08x ", plugged.locationID);
        printRequests(*device, lead);
      }
    }
    std::printf("end\n");
  });
}
