#pragma once
// The process's MIDI server: its objects, their unique ids and properties,
// the setup's devices and the connections from sources to input ports. One
// lock guards it all; no driver or read callback runs under it.

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "MidiObject.h"

namespace platform::coremidi {

class MidiServer {
 public:
  // Never destroyed: receive threads of clients not disposed may run at exit.
  static MidiServer& shared();

  OSStatus createClient(MIDIClientRef* outClient);
  OSStatus disposeClient(MIDIClientRef client);
  OSStatus createPort(MIDIClientRef client, CFStringRef name, MIDIReadProc readProc, void* refCon,
                      MIDIPortRef* outPort);
  OSStatus disposePort(MIDIPortRef port);
  OSStatus connectSource(MIDIPortRef port, MIDIEndpointRef source, void* connRefCon);

  ItemCount deviceCount();
  MIDIDeviceRef device(ItemCount index);
  // The entities of a device, or the sources or destinations of an entity.
  ItemCount childCount(MIDIObjectRef parent, MidiObjectKind kind);
  MIDIObjectRef child(MIDIObjectRef parent, MidiObjectKind kind, ItemCount index);

  OSStatus findByUniqueID(MIDIUniqueID id, MIDIObjectRef* outObject, MIDIObjectType* outType);
  OSStatus getInteger(MIDIObjectRef object, CFStringRef property, SInt32* outValue);
  OSStatus getString(MIDIObjectRef object, CFStringRef property, CFStringRef* outValue);
  OSStatus setInteger(MIDIObjectRef object, CFStringRef property, SInt32 value);
  OSStatus setString(MIDIObjectRef object, CFStringRef property, CFStringRef value);

  OSStatus send(MIDIPortRef port, MIDIEndpointRef destination, const MIDIPacketList* list);

  OSStatus createDevice(MIDIDriverRef owner, CFStringRef name, CFStringRef manufacturer,
                        CFStringRef model, MIDIDeviceRef* outDevice);
  OSStatus addEntity(MIDIDeviceRef device, CFStringRef name, ItemCount sources,
                     ItemCount destinations, MIDIEntityRef* outEntity);
  OSStatus addToSetup(MIDIDeviceRef device);
  OSStatus removeFromSetup(MIDIDeviceRef device);
  OSStatus received(MIDIEndpointRef source, const MIDIPacketList* list);

 private:
  struct Connection {
    MIDIPortRef port;
    MIDIEndpointRef source;
    void* connRefCon;
  };

  MidiServer() = default;
  MidiObject* find(MIDIObjectRef ref, MidiObjectKind kind);
  MidiObject* find(MIDIObjectRef ref);
  // The device a device, entity or endpoint belongs to.
  MidiObject* deviceOf(MIDIObjectRef ref);
  bool inSetup(MIDIObjectRef ref);
  // noErr for an endpoint of this kind in the setup.
  OSStatus checkEndpoint(MIDIEndpointRef ref, MidiObjectKind kind);
  MIDIObjectRef add(MidiObject object, bool withUniqueID);
  void setName(MidiObject& object, CFStringRef name);
  void erase(MIDIObjectRef ref);

  std::mutex lock_;
  std::condition_variable sendsDone_;
  std::map<MIDIObjectRef, MidiObject> objects_;
  std::map<MIDIUniqueID, MIDIObjectRef> uniqueIDs_;
  std::vector<MIDIDeviceRef> setup_;
  std::vector<Connection> connections_;
  MIDIObjectRef nextRef_ = 0x100;
  // Ids the server gives count down from -1, away from the ids drivers set.
  MIDIUniqueID nextUniqueID_ = -1;
};

}  // namespace platform::coremidi
