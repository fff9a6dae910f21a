// Starts a simulated computer from a machine file and shows the Core MIDI
// devices the MIDI driver published, with their entities and endpoints.

#include <CoreMIDI/CoreMIDI.h>
#include <PlatformCF/CFText.h>
#include <PlatformClock/PlatformClock.h>

#include <cstdio>
#include <string>

#include "sim/SimulatedComputer.h"

namespace {

// Returns the property in quotes, or a bare - when Core MIDI cannot supply it, so a missing name
// (-) stays distinct from an empty one ("").
std::string stringProperty(MIDIObjectRef object, CFStringRef key) {
  CFStringRef value = nullptr;
  if (MIDIObjectGetStringProperty(object, key, &value) != noErr) return "-";
  std::string result = "\"" + platform::cf::utf8Text(value) + "\"";
  // The property getter hands its caller a reference to the string, so it is released here, once
  // the text has been copied into result.
  CFRelease(value);
  return result;
}

// The caller's format must take exactly one unsigned int and yield at most 31 characters, since
// longer output is cut to fit the buffer. The cast lets negative values print as their bit
// pattern: -2 with "0x%08x" gives 0xfffffffe.
std::string integerProperty(MIDIObjectRef object, CFStringRef key, const char* format) {
  SInt32 value = 0;
  if (MIDIObjectGetIntegerProperty(object, key, &value) != noErr) return "-";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, static_cast<unsigned>(value));
  return buffer;
}

// Walks one device from the top down: its own properties, then each entity with its sources before
// its destinations. The c_str() pointers come from temporaries that live until the end of each
// printf statement, so they must not be stored for later use.
void showDevice(MIDIDeviceRef device) {
  std::printf("Core MIDI device %s (model %s), unique id %s\n",
              stringProperty(device, kMIDIPropertyName).c_str(),
              stringProperty(device, kMIDIPropertyModel).c_str(),
              integerProperty(device, kMIDIPropertyUniqueID, "0x%08x").c_str());
  // These keys are spelled out as literals and must match the published property names exactly; a
  // device without one shows - in that place.
  std::printf("  USBLocationID %s, USBVendorProduct %s, USBbcdDevice %s, USBDeviceSpeed %s\n",
              integerProperty(device, CFSTR("USBLocationID"), "0x%08x").c_str(),
              integerProperty(device, CFSTR("USBVendorProduct"), "0x%08x").c_str(),
              integerProperty(device, CFSTR("USBbcdDevice"), "0x%04x").c_str(),
              integerProperty(device, CFSTR("USBDeviceSpeed"), "%u").c_str());
  std::printf("  SerialNumber %s, BulkPorts %s\n",
              stringProperty(device, CFSTR("SerialNumber")).c_str(),
              integerProperty(device, CFSTR("BulkPorts"), "%u").c_str());
  for (ItemCount e = 0; e < MIDIDeviceGetNumberOfEntities(device); ++e) {
    const MIDIEntityRef entity = MIDIDeviceGetEntity(device, e);
    std::printf("  entity %s, unique id %s\n", stringProperty(entity, kMIDIPropertyName).c_str(),
                integerProperty(entity, kMIDIPropertyUniqueID, "0x%08x").c_str());
    for (ItemCount s = 0; s < MIDIEntityGetNumberOfSources(entity); ++s) {
      std::printf(
          "    source, unique id %s\n",
          integerProperty(MIDIEntityGetSource(entity, s), kMIDIPropertyUniqueID, "0x%08x").c_str());
    }
    for (ItemCount d = 0; d < MIDIEntityGetNumberOfDestinations(entity); ++d) {
      std::printf(
          "    destination, unique id %s\n",
          integerProperty(MIDIEntityGetDestination(entity, d), kMIDIPropertyUniqueID, "0x%08x")
              .c_str());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s MACHINE-FILE\n", argv[0]);
    return 2;
  }
  sim::Machine machine;
  std::string error;
  if (!sim::MachineFile::read(argv[1], machine, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // The pointer stays in scope to the end of main, so the computer still exists while its devices
  // are listed below.
  std::unique_ptr<sim::SimulatedComputer> computer = sim::SimulatedComputer::start(machine, error);
  if (!computer) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // Devices come up in the MIDI setup after the machine's publish delay.
  if (machine.midiPublishDelayNanos != 0)
    platform::clock::sleepFor(machine.midiPublishDelayNanos + 100'000'000);
  // This count comes from the machine file, not from Core MIDI, so it can differ from the number
  // of devices listed after it.
  std::printf("Simulated computer from %s: %zu device(s) plugged in\n", argv[1],
              machine.devices.size());
  // The list is walked once, with no retry. A publish delay of 500 ms means the walk starts after
  // at least 600 ms; a delay of 0 means no wait at all.
  for (ItemCount i = 0; i < MIDIGetNumberOfDevices(); ++i) showDevice(MIDIGetDevice(i));
  return 0;
}
