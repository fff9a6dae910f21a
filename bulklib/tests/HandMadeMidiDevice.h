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
    MIDIDeviceCreate(this, name.get(), name.get(), name.get(), &device_);
    MIDIObjectSetIntegerProperty(device_, kMIDIPropertyUniqueID, uniqueID);
    for (const auto& [key, value] : integers) {
      MIDIObjectSetIntegerProperty(device_, makeString(key).get(), value);
    }
    MIDISetupAddDevice(device_);
  }
  ~HandMadeMidiDevice() override { MIDISetupRemoveDevice(device_); }
  HandMadeMidiDevice(const HandMadeMidiDevice&) = delete;
  HandMadeMidiDevice& operator=(const HandMadeMidiDevice&) = delete;

  void send(MIDIEndpointRef, const MIDIPacketList&) override {}

 private:
  MIDIDeviceRef device_ = 0;
};

}  // namespace bulktest
