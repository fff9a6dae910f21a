#pragma once
// What a MIDI driver calls to publish its devices: it creates a device with
// entities and endpoints, sets their properties and unique ids, adds the
// device to the setup, feeds what its sources receive to the clients, and is
// handed what clients send to its destinations (PlatformCoreMIDI/MidiDriver.h).

#include <CoreMIDI/MIDIServices.h>

namespace platform::coremidi {
class MidiDriver;
}
typedef platform::coremidi::MidiDriver* MIDIDriverRef;

CF_EXTERN_C_BEGIN

// The device's objects get unique ids of their own until the driver sets them.
CF_EXPORT OSStatus MIDIDeviceCreate(MIDIDriverRef owner, CFStringRef name, CFStringRef manufacturer,
                                    CFStringRef model, MIDIDeviceRef* outDevice);
CF_EXPORT OSStatus MIDIDeviceAddEntity(MIDIDeviceRef device, CFStringRef name, Boolean embedded,
                                       ItemCount numSourceEndpoints,
                                       ItemCount numDestinationEndpoints, MIDIEntityRef* newEntity);
// From here the device and its objects are enumerated and found by unique id.
CF_EXPORT OSStatus MIDISetupAddDevice(MIDIDeviceRef device);
// Removes the device with its entities and endpoints, drops their port
// connections and waits for sends to its destinations in progress on other
// threads, so its driver is called no more for it.
CF_EXPORT OSStatus MIDISetupRemoveDevice(MIDIDeviceRef device);

// Queues the list for every input port connected to the source.
CF_EXPORT OSStatus MIDIReceived(MIDIEndpointRef src, const MIDIPacketList* pktlist);

CF_EXTERN_C_END
