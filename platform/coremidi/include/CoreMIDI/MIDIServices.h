#pragma once
// The client calls of the process's MIDI server: clients, input and output
// ports, the published devices with their entities and endpoints, unique ids,
// object properties and packet lists. Every process has one server; the
// devices are published by a MIDI driver (see MIDISetup.h).

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFString.h>
#include <MacTypes.h>
#include <stdint.h>

CF_EXTERN_C_BEGIN

typedef UInt8 Byte;
typedef unsigned long ByteCount;
typedef unsigned long ItemCount;

typedef UInt32 MIDIObjectRef;
typedef MIDIObjectRef MIDIClientRef;
typedef MIDIObjectRef MIDIPortRef;
typedef MIDIObjectRef MIDIDeviceRef;
typedef MIDIObjectRef MIDIEntityRef;
typedef MIDIObjectRef MIDIEndpointRef;
typedef SInt32 MIDIUniqueID;
// Host time (mach_absolute_time). Packets are delivered when sent whatever
// their time stamp: nothing here schedules.
typedef UInt64 MIDITimeStamp;

typedef SInt32 MIDIObjectType;
enum {
  kMIDIObjectType_Other = -1,
  kMIDIObjectType_Device = 0,
  kMIDIObjectType_Entity = 1,
  kMIDIObjectType_Source = 2,
  kMIDIObjectType_Destination = 3
};

enum {
  kMIDIInvalidClient = -10830,
  kMIDIInvalidPort = -10831,
  kMIDIWrongEndpointType = -10832,
  kMIDINoConnection = -10833,
  kMIDIUnknownEndpoint = -10834,
  kMIDIUnknownProperty = -10835,
  kMIDIWrongPropertyType = -10836,
  kMIDIObjectNotFound = -10842,
  kMIDIIDNotUnique = -10843
};

// Packets start on 4-byte boundaries and a packet's data may run past the
// 256 bytes declared here, up to its length. A list of one packet takes 272
// bytes.
#pragma pack(push, 4)
typedef struct MIDIPacket {
  MIDITimeStamp timeStamp;
  UInt16 length;
  Byte data[256];
} MIDIPacket;

typedef struct MIDIPacketList {
  UInt32 numPackets;
  MIDIPacket packet[1];
} MIDIPacketList;
#pragma pack(pop)

static inline MIDIPacket* MIDIPacketNext(const MIDIPacket* pkt) {
  return (MIDIPacket*)(((uintptr_t)pkt->data + pkt->length + 3) & ~(uintptr_t)3);
}

// Empties the list and answers where its first packet goes.
CF_EXPORT MIDIPacket* MIDIPacketListInit(MIDIPacketList* pktlist);
// Appends a packet after curPacket (the one MIDIPacketListInit answered for
// an empty list) and answers it; NULL when listSize has no room for it.
CF_EXPORT MIDIPacket* MIDIPacketListAdd(MIDIPacketList* pktlist, ByteCount listSize,
                                        MIDIPacket* curPacket, MIDITimeStamp time, ByteCount nData,
                                        const Byte* data);

typedef struct MIDINotification {
  SInt32 messageID;
  UInt32 messageSize;
} MIDINotification;
// The server sends no setup notifications; clients may pass NULL.
typedef void (*MIDINotifyProc)(const MIDINotification* message, void* refCon);
// Called on the client's receive thread, one packet list at a time, in the
// order the source received them; the list is valid during the call.
typedef void (*MIDIReadProc)(const MIDIPacketList* pktlist, void* readProcRefCon,
                             void* srcConnRefCon);

CF_EXPORT const CFStringRef kMIDIPropertyName;
CF_EXPORT const CFStringRef kMIDIPropertyManufacturer;
CF_EXPORT const CFStringRef kMIDIPropertyModel;
CF_EXPORT const CFStringRef kMIDIPropertyUniqueID;

CF_EXPORT OSStatus MIDIClientCreate(CFStringRef name, MIDINotifyProc notifyProc, void* notifyRefCon,
                                    MIDIClientRef* outClient);
// Disposes the client's ports (see MIDIPortDispose) and ends its receive thread.
CF_EXPORT OSStatus MIDIClientDispose(MIDIClientRef client);

CF_EXPORT OSStatus MIDIInputPortCreate(MIDIClientRef client, CFStringRef portName,
                                       MIDIReadProc readProc, void* refCon, MIDIPortRef* outPort);
CF_EXPORT OSStatus MIDIOutputPortCreate(MIDIClientRef client, CFStringRef portName,
                                        MIDIPortRef* outPort);
// Once it returns, no read callback of the port runs or is to come: it waits
// for one in progress on the receive thread (unless called from inside it).
CF_EXPORT OSStatus MIDIPortDispose(MIDIPortRef port);
CF_EXPORT OSStatus MIDIPortConnectSource(MIDIPortRef port, MIDIEndpointRef source,
                                         void* connRefCon);

// The devices in the setup, in the order they were added.
CF_EXPORT ItemCount MIDIGetNumberOfDevices(void);
CF_EXPORT MIDIDeviceRef MIDIGetDevice(ItemCount deviceIndex0);
CF_EXPORT ItemCount MIDIDeviceGetNumberOfEntities(MIDIDeviceRef device);
CF_EXPORT MIDIEntityRef MIDIDeviceGetEntity(MIDIDeviceRef device, ItemCount entityIndex0);
CF_EXPORT ItemCount MIDIEntityGetNumberOfSources(MIDIEntityRef entity);
CF_EXPORT MIDIEndpointRef MIDIEntityGetSource(MIDIEntityRef entity, ItemCount sourceIndex0);
CF_EXPORT ItemCount MIDIEntityGetNumberOfDestinations(MIDIEntityRef entity);
CF_EXPORT MIDIEndpointRef MIDIEntityGetDestination(MIDIEntityRef entity, ItemCount destIndex0);

// Devices, entities and endpoints in the setup; kMIDIObjectNotFound (object
// 0, type other) for any other id. outObjectType may be NULL.
CF_EXPORT OSStatus MIDIObjectFindByUniqueID(MIDIUniqueID inUniqueID, MIDIObjectRef* outObject,
                                            MIDIObjectType* outObjectType);
CF_EXPORT OSStatus MIDIObjectGetIntegerProperty(MIDIObjectRef obj, CFStringRef propertyID,
                                                SInt32* outValue);
// The string is the caller's to release.
CF_EXPORT OSStatus MIDIObjectGetStringProperty(MIDIObjectRef obj, CFStringRef propertyID,
                                               CFStringRef* str);
// Setting kMIDIPropertyUniqueID to another object's id is kMIDIIDNotUnique.
CF_EXPORT OSStatus MIDIObjectSetIntegerProperty(MIDIObjectRef obj, CFStringRef propertyID,
                                                SInt32 value);
CF_EXPORT OSStatus MIDIObjectSetStringProperty(MIDIObjectRef obj, CFStringRef propertyID,
                                               CFStringRef str);

// Hands the list to the driver of the destination's device on the caller's
// thread, before it returns.
CF_EXPORT OSStatus MIDISend(MIDIPortRef port, MIDIEndpointRef dest, const MIDIPacketList* pktlist);

CF_EXTERN_C_END
