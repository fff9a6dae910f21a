#pragma once
// One object of the MIDI server. Which fields count depends on the kind.

#include <CoreMIDI/MIDISetup.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "ClientReceiver.h"

namespace platform::coremidi {

enum class MidiObjectKind { Client, InputPort, OutputPort, Device, Entity, Source, Destination };

// A retained CF string.
class HeldString {
 public:
  explicit HeldString(CFStringRef string) : m_string(string) { CFRetain(string); }
  HeldString(const HeldString& other) : HeldString(other.m_string) {}
  HeldString& operator=(HeldString other) {
    std::swap(m_string, other.m_string);
    return *this;
  }
  ~HeldString() { CFRelease(m_string); }
  CFStringRef get() const { return m_string; }

 private:
  CFStringRef m_string;
};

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
