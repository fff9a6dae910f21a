// The Core MIDI calls, each handed to the process's server.

#include <CoreMIDI/CoreMIDI.h>

#include "MidiServer.h"

using platform::coremidi::MidiObjectKind;
using platform::coremidi::MidiServer;

// The server stores properties under the text of these keys and compares the unique id key by
// content, so an equal string made elsewhere names the same property.
const CFStringRef kMIDIPropertyName = CFSTR("name");
const CFStringRef kMIDIPropertyManufacturer = CFSTR("manufacturer");
const CFStringRef kMIDIPropertyModel = CFSTR("model");
const CFStringRef kMIDIPropertyUniqueID = CFSTR("uniqueID");

OSStatus MIDIClientCreate(CFStringRef, MIDINotifyProc, void*, MIDIClientRef* outClient) {
  return MidiServer::shared().createClient(outClient);
}

// Disposes the client's ports too. Called from outside the client's read callbacks, it returns
// only after a callback in progress has ended.
OSStatus MIDIClientDispose(MIDIClientRef client) {
  return MidiServer::shared().disposeClient(client);
}

OSStatus MIDIInputPortCreate(MIDIClientRef client, CFStringRef portName, MIDIReadProc readProc,
                             void* refCon, MIDIPortRef* outPort) {
  // The server takes a null callback to mean an output port, so it has to be refused here.
  if (readProc == nullptr) return kMIDIInvalidPort;
  return MidiServer::shared().createPort(client, portName, readProc, refCon, outPort);
}

// The null callback is what makes createPort create an output port.
OSStatus MIDIOutputPortCreate(MIDIClientRef client, CFStringRef portName, MIDIPortRef* outPort) {
  return MidiServer::shared().createPort(client, portName, nullptr, nullptr, outPort);
}

// Takes both kinds of port; any other ref gives kMIDIInvalidPort.
OSStatus MIDIPortDispose(MIDIPortRef port) {
  return MidiServer::shared().disposePort(port);
}

// Connecting the same pair again replaces connRefCon for what is received from then on.
OSStatus MIDIPortConnectSource(MIDIPortRef port, MIDIEndpointRef source, void* connRefCon) {
  return MidiServer::shared().connectSource(port, source, connRefCon);
}

// Counts the devices added to the setup, not those merely created.
ItemCount MIDIGetNumberOfDevices() {
  return MidiServer::shared().deviceCount();
}

// Removing a device moves the later ones down by one index; an index past the end gives 0.
MIDIDeviceRef MIDIGetDevice(ItemCount deviceIndex0) {
  return MidiServer::shared().device(deviceIndex0);
}

// Gives 0 for a ref that is not a device, as well as for a device without entities.
ItemCount MIDIDeviceGetNumberOfEntities(MIDIDeviceRef device) {
  return MidiServer::shared().childCount(device, MidiObjectKind::Entity);
}

MIDIEntityRef MIDIDeviceGetEntity(MIDIDeviceRef device, ItemCount entityIndex0) {
  return MidiServer::shared().child(device, MidiObjectKind::Entity, entityIndex0);
}

ItemCount MIDIEntityGetNumberOfSources(MIDIEntityRef entity) {
  return MidiServer::shared().childCount(entity, MidiObjectKind::Source);
}

// Sources and destinations are indexed apart, each from 0.
MIDIEndpointRef MIDIEntityGetSource(MIDIEntityRef entity, ItemCount sourceIndex0) {
  return MidiServer::shared().child(entity, MidiObjectKind::Source, sourceIndex0);
}

ItemCount MIDIEntityGetNumberOfDestinations(MIDIEntityRef entity) {
  return MidiServer::shared().childCount(entity, MidiObjectKind::Destination);
}

MIDIEndpointRef MIDIEntityGetDestination(MIDIEntityRef entity, ItemCount destIndex0) {
  return MidiServer::shared().child(entity, MidiObjectKind::Destination, destIndex0);
}

// Either out pointer may be null when the caller does not need that result.
OSStatus MIDIObjectFindByUniqueID(MIDIUniqueID inUniqueID, MIDIObjectRef* outObject,
                                  MIDIObjectType* outObjectType) {
  return MidiServer::shared().findByUniqueID(inUniqueID, outObject, outObjectType);
}

OSStatus MIDIObjectGetIntegerProperty(MIDIObjectRef obj, CFStringRef propertyID, SInt32* outValue) {
  return MidiServer::shared().getInteger(obj, propertyID, outValue);
}

// The string comes back retained, so the caller releases it.
OSStatus MIDIObjectGetStringProperty(MIDIObjectRef obj, CFStringRef propertyID, CFStringRef* str) {
  return MidiServer::shared().getString(obj, propertyID, str);
}

OSStatus MIDIObjectSetIntegerProperty(MIDIObjectRef obj, CFStringRef propertyID, SInt32 value) {
  return MidiServer::shared().setInteger(obj, propertyID, value);
}

OSStatus MIDIObjectSetStringProperty(MIDIObjectRef obj, CFStringRef propertyID, CFStringRef str) {
  return MidiServer::shared().setString(obj, propertyID, str);
}

// Runs the driver's send on the calling thread and returns after it, so a slow driver holds up the
// sender.
OSStatus MIDISend(MIDIPortRef port, MIDIEndpointRef dest, const MIDIPacketList* pktlist) {
  return MidiServer::shared().send(port, dest, pktlist);
}

// The new device cannot be found or used for traffic until MIDISetupAddDevice; its entities can be
// added before that.
OSStatus MIDIDeviceCreate(MIDIDriverRef owner, CFStringRef name, CFStringRef manufacturer,
                          CFStringRef model, MIDIDeviceRef* outDevice) {
  return MidiServer::shared().createDevice(owner, name, manufacturer, model, outDevice);
}

OSStatus MIDIDeviceAddEntity(MIDIDeviceRef device, CFStringRef name, Boolean,
                             ItemCount numSourceEndpoints, ItemCount numDestinationEndpoints,
                             MIDIEntityRef* newEntity) {
  return MidiServer::shared().addEntity(device, name, numSourceEndpoints, numDestinationEndpoints,
                                        newEntity);
}

OSStatus MIDISetupAddDevice(MIDIDeviceRef device) {
  return MidiServer::shared().addToSetup(device);
}

// Also destroys a device that was created but never added to the setup. Its refs are unknown
// afterwards.
OSStatus MIDISetupRemoveDevice(MIDIDeviceRef device) {
  return MidiServer::shared().removeFromSetup(device);
}

// Returns once the packets are queued; the read callbacks run later on the clients' receive
// threads.
OSStatus MIDIReceived(MIDIEndpointRef src, const MIDIPacketList* pktlist) {
  return MidiServer::shared().received(src, pktlist);
}
