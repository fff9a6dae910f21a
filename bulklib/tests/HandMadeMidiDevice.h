#pragma once
// A Core MIDI device published by the test itself, for what the maker's USB
// MIDI driver never publishes: a missing property, an odd port count.

#include <CoreMIDI/CoreMIDI.h>
#include <PlatformCoreMIDI/MidiDriver.h>

#include <map>
#include <string>

#include "CFTestSupport.h"

namespace bulktest {

class HandMadeMidiDevice : public platform::coremidi::MidiDriver {
 public:
  // Published under the unique id with these integer properties and model name.
  HandMadeMidiDevice(MIDIUniqueID uniqueID, const std::string& model,
                     const std::map<std::string, SInt32>& integers) {
    Owned<CFStringRef> name = makeString(model);
    MIDIDeviceCreate(this, name.get(), name.get(), name.get(), &m_device);
    MIDIObjectSetIntegerProperty(m_device, kMIDIPropertyUniqueID, uniqueID);
    for (const auto& [key, value] : integers) {
      MIDIObjectSetIntegerProperty(m_device, makeString(key).get(), value);
    }
    MIDISetupAddDevice(m_device);
  }
  ~HandMadeMidiDevice() override { MIDISetupRemoveDevice(m_device); }
  HandMadeMidiDevice(const HandMadeMidiDevice&) = delete;
  HandMadeMidiDevice& operator=(const HandMadeMidiDevice&) = delete;

  void send(MIDIEndpointRef, const MIDIPacketList&) override {}

 private:
  MIDIDeviceRef m_device = 0;
};

}  // namespace bulktest
