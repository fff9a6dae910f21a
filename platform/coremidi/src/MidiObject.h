#pragma once
// One object of the MIDI server. Which fields count depends on the kind.

#include <CoreMIDI/MIDISetup.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "ClientReceiver.h"
#include "HeldString.h"

namespace platform::coremidi {

enum class MidiObjectKind { Client, InputPort, OutputPort, Device, Entity, Source, Destination };

using PropertyValue = std::variant<SInt32, HeldString>;

struct MidiObject {
  explicit MidiObject(MidiObjectKind objectKind) : kind(objectKind) {}

  MidiObjectKind kind;
  // Ports: their client; entities: their device; endpoints: their entity.
  MIDIObjectRef parent = 0;
  // Devices, entities and endpoints.
  MIDIUniqueID uniqueID = 0;
  std::map<std::string, PropertyValue> properties;
  // Device.
  std::vector<MIDIObjectRef> entities;
  MIDIDriverRef driver = nullptr;
  bool inSetup = false;
  std::vector<std::thread::id> senders;  // threads inside the driver's send
  // Entity.
  std::vector<MIDIObjectRef> sources;
  std::vector<MIDIObjectRef> destinations;
  // Input port.
  MIDIReadProc readProc = nullptr;
  void* readProcRefCon = nullptr;
  // Client.
  std::shared_ptr<ClientReceiver> receiver;
};

}  // namespace platform::coremidi
