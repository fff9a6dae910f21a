/*
 * Keeps the MIDI objects of the process in one table keyed by ref and routes packets between
 * drivers and clients. Objects are linked by parent refs and child lists, and one lock guards the
 * table, the unique ids, the setup and the connections. What a source receives goes through its
 * connections to the receivers of the connected clients; what a client sends goes to the device's
 * driver on the sender's own thread. Driver sends and waits for a receiver happen outside the
 * lock, because the driver or callback code they involve may call the server again.
 */
#include "MidiServer.h"

#include <PlatformCF/CFText.h>
#include <PlatformClock/PlatformClock.h>
#include <PlatformCoreMIDI/MidiDriver.h>

#include <algorithm>

#include "PacketListBuffer.h"

namespace platform::coremidi {

namespace clk = platform::clock;

namespace {

// The null test comes first because CFEqual does not accept null.
bool isUniqueID(CFStringRef property) {
  return property != nullptr && CFEqual(property, kMIDIPropertyUniqueID);
}

bool isEndpoint(MidiObjectKind kind) {
  return kind == MidiObjectKind::Source || kind == MidiObjectKind::Destination;
}

bool hasUniqueID(MidiObjectKind kind) {
  return kind == MidiObjectKind::Device || kind == MidiObjectKind::Entity || isEndpoint(kind);
}

// The object's property of this type, or why there is none.
template <typename Value>
OSStatus storedProperty(const MidiObject& object, CFStringRef property, const Value*& outValue) {
  const auto value = object.properties.find(platform::cf::utf8Text(property));
  if (value == object.properties.end()) return kMIDIUnknownProperty;
  outValue = std::get_if<Value>(&value->second);
  if (outValue == nullptr) return kMIDIWrongPropertyType;
  return noErr;
}

MIDIObjectType objectType(MidiObjectKind kind) {
  switch (kind) {
    case MidiObjectKind::Device:
      return kMIDIObjectType_Device;
    case MidiObjectKind::Entity:
      return kMIDIObjectType_Entity;
    case MidiObjectKind::Source:
      return kMIDIObjectType_Source;
    case MidiObjectKind::Destination:
      return kMIDIObjectType_Destination;
    default:
      return kMIDIObjectType_Other;
  }
}

}  // namespace

// The server is created on first use and never destroyed, so threads still running while the
// process exits do not meet a destroyed lock or table.
MidiServer& MidiServer::shared() {
  static MidiServer& server = *new MidiServer;
  return server;
}

// The pointer leads into the table, so callers hold the lock for as long as they use it.
MidiObject* MidiServer::find(MIDIObjectRef ref) {
  const auto found = objects_.find(ref);
  return found == objects_.end() ? nullptr : &found->second;
}

MidiObject* MidiServer::find(MIDIObjectRef ref, MidiObjectKind kind) {
  MidiObject* object = find(ref);
  return object != nullptr && object->kind == kind ? object : nullptr;
}

// Climbs the parent refs, from a destination to its entity to its device. A client or port has no
// device and gives null, as does an unknown ref.
MidiObject* MidiServer::deviceOf(MIDIObjectRef ref) {
  MidiObject* object = find(ref);
  while (object != nullptr && object->kind != MidiObjectKind::Device) {
    if (object->kind != MidiObjectKind::Entity && !isEndpoint(object->kind)) return nullptr;
    object = find(object->parent);
  }
  return object;
}

// An endpoint of the other kind is reported as a wrong type even when its device is not in the
// setup; one of the right kind outside the setup counts as unknown.
OSStatus MidiServer::checkEndpoint(MIDIEndpointRef ref, MidiObjectKind kind) {
  const MidiObject* object = find(ref);
  if (object == nullptr || !isEndpoint(object->kind)) return kMIDIUnknownEndpoint;
  if (object->kind != kind) return kMIDIWrongEndpointType;
  if (!inSetup(ref)) return kMIDIUnknownEndpoint;
  return noErr;
}

bool MidiServer::inSetup(MIDIObjectRef ref) {
  const MidiObject* device = deviceOf(ref);
  return device != nullptr && device->inSetup;
}

MIDIObjectRef MidiServer::add(MidiObject object, bool withUniqueID) {
  const MIDIObjectRef ref = nextRef_++;
  // Generated ids count downwards and skip those a driver has set. If the next is -5 but a driver
  // already uses -5, the object gets -6 and the next attempt starts at -7.
  if (withUniqueID) {
    while (uniqueIDs_.count(nextUniqueID_) != 0) --nextUniqueID_;
    object.uniqueID = nextUniqueID_--;
    uniqueIDs_[object.uniqueID] = ref;
  }
  objects_.emplace(ref, std::move(object));
  return ref;
}

void MidiServer::setName(MidiObject& object, CFStringRef name) {
  // Without a name the property stays absent and reading it gives kMIDIUnknownProperty. HeldString
  // must not be given null, since it retains the string at once.
  if (name != nullptr)
    object.properties.insert_or_assign(platform::cf::utf8Text(kMIDIPropertyName), HeldString(name));
}

void MidiServer::erase(MIDIObjectRef ref) {
  const auto found = objects_.find(ref);
  if (found == objects_.end()) return;
  // Frees the id for other objects. Clients and ports are left out because their uniqueID field
  // stays 0, and erasing 0 for them could remove the entry of a device that was given that id.
  if (hasUniqueID(found->second.kind)) uniqueIDs_.erase(found->second.uniqueID);
  objects_.erase(found);
}

OSStatus MidiServer::createClient(MIDIClientRef* outClient) {
  if (outClient == nullptr) return kMIDIInvalidClient;
  std::lock_guard lock(lock_);
  MidiObject client{MidiObjectKind::Client};
  // The receiver has no thread yet; the first input port starts it.
  client.receiver = std::make_shared<ClientReceiver>();
  *outClient = add(std::move(client), false);
  return noErr;
}

OSStatus MidiServer::disposeClient(MIDIClientRef client) {
  std::shared_ptr<ClientReceiver> receiver;
  {
    std::lock_guard lock(lock_);
    MidiObject* object = find(client, MidiObjectKind::Client);
    if (object == nullptr) return kMIDIInvalidClient;
    // This shared reference keeps the receiver alive after the client is erased, so it can be
    // stopped outside the lock.
    receiver = object->receiver;
    // The refs are collected first because erasing from the table while looping over it would
    // invalidate the loop's iterator.
    std::vector<MIDIPortRef> ports;
    for (const auto& [ref, other] : objects_) {
      if (other.parent == client &&
          (other.kind == MidiObjectKind::InputPort || other.kind == MidiObjectKind::OutputPort)) {
        ports.push_back(ref);
      }
    }
    // The connections go together with their ports under one lock, as received() looks up the port
    // of each matching connection and relies on finding it.
    std::erase_if(connections_, [&](const Connection& c) {
      return std::find(ports.begin(), ports.end(), c.port) != ports.end();
    });
    for (MIDIPortRef port : ports) erase(port);
    erase(client);
  }
  // Stopping waits for a read callback in progress, as disposing a port does.
  receiver->stop();
  return noErr;
}

OSStatus MidiServer::createPort(MIDIClientRef client, CFStringRef name, MIDIReadProc readProc,
                                void* refCon, MIDIPortRef* outPort) {
  std::shared_ptr<ClientReceiver> receiver;
  {
    std::lock_guard lock(lock_);
    MidiObject* owner = find(client, MidiObjectKind::Client);
    if (owner == nullptr) return kMIDIInvalidClient;
    if (outPort == nullptr) return kMIDIInvalidPort;
    // The callback alone decides the kind of port.
    const bool input = readProc != nullptr;
    MidiObject port{input ? MidiObjectKind::InputPort : MidiObjectKind::OutputPort};
    port.parent = client;
    port.readProc = readProc;
    port.readProcRefCon = refCon;
    setName(port, name);
    *outPort = add(std::move(port), false);
    if (input) receiver = owner->receiver;
  }
  // Starting waits for the new thread to report, which would hold up every other server call if
  // done under the lock. If the client is disposed in between, the receiver is already stopping
  // and does not start.
  if (receiver) receiver->start();
  return noErr;
}

OSStatus MidiServer::disposePort(MIDIPortRef port) {
  std::shared_ptr<ClientReceiver> receiver;
  {
    std::lock_guard lock(lock_);
    MidiObject* object = find(port);
    if (object == nullptr ||
        (object->kind != MidiObjectKind::InputPort && object->kind != MidiObjectKind::OutputPort)) {
      return kMIDIInvalidPort;
    }
    if (object->kind == MidiObjectKind::InputPort) {
      // Must come before dropPort below. received() queues under this same lock, so once the
      // connections are gone nothing new is queued for the port, and dropPort clears what was
      // queued earlier.
      std::erase_if(connections_, [port](const Connection& c) { return c.port == port; });
      receiver = objects_.at(object->parent).receiver;
    }
    erase(port);
  }
  // Outside the lock, since it may wait for a callback that is itself calling the server. An
  // output port has no receiver to wait for.
  if (receiver) receiver->dropPort(port);
  return noErr;
}

OSStatus MidiServer::connectSource(MIDIPortRef port, MIDIEndpointRef source, void* connRefCon) {
  std::lock_guard lock(lock_);
  if (find(port, MidiObjectKind::InputPort) == nullptr) return kMIDIInvalidPort;
  if (const OSStatus status = checkEndpoint(source, MidiObjectKind::Source); status != noErr)
    return status;
  // A pair is kept once, as a second entry would deliver each list twice. Deliveries already
  // queued keep the connRefCon they were queued with.
  for (Connection& connection : connections_) {
    if (connection.port == port && connection.source == source) {
      connection.connRefCon = connRefCon;
      return noErr;
    }
  }
  connections_.push_back({port, source, connRefCon});
  return noErr;
}

ItemCount MidiServer::deviceCount() {
  std::lock_guard lock(lock_);
  return setup_.size();
}

MIDIDeviceRef MidiServer::device(ItemCount index) {
  std::lock_guard lock(lock_);
  // Devices are listed in the order they were added to the setup.
  return index < setup_.size() ? setup_[index] : 0;
}

// The requested kind must fit the parent: entities belong to devices, sources and destinations to
// entities. Any other pairing counts 0 instead of failing.
ItemCount MidiServer::childCount(MIDIObjectRef parent, MidiObjectKind kind) {
  std::lock_guard lock(lock_);
  const MidiObject* object = find(parent);
  if (object == nullptr) return 0;
  switch (kind) {
    case MidiObjectKind::Entity:
      return object->kind == MidiObjectKind::Device ? object->entities.size() : 0;
    case MidiObjectKind::Source:
      return object->kind == MidiObjectKind::Entity ? object->sources.size() : 0;
    case MidiObjectKind::Destination:
      return object->kind == MidiObjectKind::Entity ? object->destinations.size() : 0;
    default:
      return 0;
  }
}

MIDIObjectRef MidiServer::child(MIDIObjectRef parent, MidiObjectKind kind, ItemCount index) {
  std::lock_guard lock(lock_);
  const MidiObject* object = find(parent);
  if (object == nullptr) return 0;
  const std::vector<MIDIObjectRef>* children = nullptr;
  if (kind == MidiObjectKind::Entity && object->kind == MidiObjectKind::Device)
    children = &object->entities;
  if (kind == MidiObjectKind::Source && object->kind == MidiObjectKind::Entity)
    children = &object->sources;
  if (kind == MidiObjectKind::Destination && object->kind == MidiObjectKind::Entity)
    children = &object->destinations;
  // With two sources, indexes 0 and 1 give refs and index 2 gives 0, as does a parent of the wrong
  // kind.
  return children != nullptr && index < children->size() ? (*children)[index] : 0;
}

OSStatus MidiServer::findByUniqueID(MIDIUniqueID id, MIDIObjectRef* outObject,
                                    MIDIObjectType* outType) {
  std::lock_guard lock(lock_);
  // The results are cleared first, so a failed search leaves 0 and the Other type rather than old
  // values.
  if (outObject != nullptr) *outObject = 0;
  if (outType != nullptr) *outType = kMIDIObjectType_Other;
  const auto found = uniqueIDs_.find(id);
  // Objects outside the setup hold their ids, which nobody else can take, but are not found by
  // them.
  if (found == uniqueIDs_.end() || !inSetup(found->second)) return kMIDIObjectNotFound;
  if (outObject != nullptr) *outObject = found->second;
  if (outType != nullptr) *outType = objectType(find(found->second)->kind);
  return noErr;
}

OSStatus MidiServer::getInteger(MIDIObjectRef object, CFStringRef property, SInt32* outValue) {
  std::lock_guard lock(lock_);
  const MidiObject* found = find(object);
  if (found == nullptr) return kMIDIObjectNotFound;
  if (outValue == nullptr) return kMIDIUnknownProperty;
  // The unique id lives in its own field and not among the properties, so it has to be answered
  // before the lookup there.
  if (isUniqueID(property) && hasUniqueID(found->kind)) {
    *outValue = found->uniqueID;
    return noErr;
  }
  const SInt32* value = nullptr;
  const OSStatus status = storedProperty(*found, property, value);
  if (status == noErr) *outValue = *value;
  return status;
}

OSStatus MidiServer::getString(MIDIObjectRef object, CFStringRef property, CFStringRef* outValue) {
  std::lock_guard lock(lock_);
  const MidiObject* found = find(object);
  if (found == nullptr) return kMIDIObjectNotFound;
  if (outValue == nullptr) return kMIDIUnknownProperty;
  const HeldString* value = nullptr;
  const OSStatus status = storedProperty(*found, property, value);
  // Retained for the caller while the lock is held, so the string survives a later setString that
  // replaces the stored one.
  if (status == noErr) *outValue = static_cast<CFStringRef>(CFRetain(value->get()));
  return status;
}

OSStatus MidiServer::setInteger(MIDIObjectRef object, CFStringRef property, SInt32 value) {
  std::lock_guard lock(lock_);
  MidiObject* found = find(object);
  if (found == nullptr) return kMIDIObjectNotFound;
  const std::string key = platform::cf::utf8Text(property);
  if (key.empty()) return kMIDIUnknownProperty;
  if (isUniqueID(property) && hasUniqueID(found->kind)) {
    const auto holder = uniqueIDs_.find(value);
    // Setting an object's own id again is allowed; an id held by another object is refused before
    // anything changes.
    if (holder != uniqueIDs_.end() && holder->second != object) return kMIDIIDNotUnique;
    // The old entry goes before the new one is made. In the other order, setting the same id again
    // would erase the entry just written.
    uniqueIDs_.erase(found->uniqueID);
    found->uniqueID = value;
    uniqueIDs_[value] = object;
    return noErr;
  }
  // Replaces a stored value of either type: after an integer is set over a string, reading the
  // string gives kMIDIWrongPropertyType.
  found->properties.insert_or_assign(key, value);
  return noErr;
}

OSStatus MidiServer::setString(MIDIObjectRef object, CFStringRef property, CFStringRef value) {
  std::lock_guard lock(lock_);
  MidiObject* found = find(object);
  if (found == nullptr) return kMIDIObjectNotFound;
  const std::string key = platform::cf::utf8Text(property);
  // The unique id is an integer, so it cannot be set as a string on an object of any kind.
  if (key.empty() || value == nullptr || isUniqueID(property)) return kMIDIUnknownProperty;
  found->properties.insert_or_assign(key, HeldString(value));
  return noErr;
}

OSStatus MidiServer::send(MIDIPortRef port, MIDIEndpointRef destination,
                          const MIDIPacketList* list) {
  MIDIDriverRef driver = nullptr;
  MIDIDeviceRef deviceRef = 0;
  {
    std::lock_guard lock(lock_);
    if (find(port, MidiObjectKind::OutputPort) == nullptr) return kMIDIInvalidPort;
    if (const OSStatus status = checkEndpoint(destination, MidiObjectKind::Destination);
        status != noErr) {
      return status;
    }
    if (list == nullptr) return kMIDIUnknownProperty;
    // checkEndpoint has just found the device through the same chain of parents under this lock,
    // so neither this lookup nor the one of the entity can fail.
    MidiObject* device = deviceOf(destination);
    driver = device->driver;
    deviceRef = find(find(destination)->parent)->parent;
    // Registered under the same lock that checked the setup. A removal on another thread therefore
    // either comes first, and this send is refused, or sees this entry and waits for it.
    device->senders.push_back(std::this_thread::get_id());
  }
  // A device created without a driver accepts the list and drops it.
  if (driver != nullptr) driver->send(destination, *list);
  std::lock_guard lock(lock_);
  // Looked up again because the driver may have removed the device during its send, which leaves
  // nothing to sign off from.
  if (MidiObject* device = find(deviceRef, MidiObjectKind::Device)) {
    const auto self =
        std::find(device->senders.begin(), device->senders.end(), std::this_thread::get_id());
    // Takes out one entry only. A driver that sends to the same device from within its send has
    // its thread listed twice, and the outer send must stay listed until it returns.
    if (self != device->senders.end()) device->senders.erase(self);
    clk::notifyAll(sendsDone_);
  }
  return noErr;
}

OSStatus MidiServer::createDevice(MIDIDriverRef owner, CFStringRef name, CFStringRef manufacturer,
                                  CFStringRef model, MIDIDeviceRef* outDevice) {
  if (outDevice == nullptr) return kMIDIUnknownProperty;
  std::lock_guard lock(lock_);
  MidiObject device{MidiObjectKind::Device};
  // Kept as a plain pointer and used by later sends, so the driver must outlive the device.
  device.driver = owner;
  setName(device, name);
  if (manufacturer != nullptr)
    device.properties.insert_or_assign(platform::cf::utf8Text(kMIDIPropertyManufacturer),
                                       HeldString(manufacturer));
  if (model != nullptr)
    device.properties.insert_or_assign(platform::cf::utf8Text(kMIDIPropertyModel),
                                       HeldString(model));
  *outDevice = add(std::move(device), true);
  return noErr;
}

OSStatus MidiServer::addEntity(MIDIDeviceRef device, CFStringRef name, ItemCount sources,
                               ItemCount destinations, MIDIEntityRef* outEntity) {
  std::lock_guard lock(lock_);
  if (find(device, MidiObjectKind::Device) == nullptr) return kMIDIObjectNotFound;
  if (outEntity == nullptr) return kMIDIUnknownProperty;
  MidiObject entity{MidiObjectKind::Entity};
  entity.parent = device;
  setName(entity, name);
  // The entity enters the table first because its endpoints need its ref as their parent.
  const MIDIEntityRef entityRef = add(std::move(entity), true);
  std::vector<MIDIObjectRef> sourceRefs;
  std::vector<MIDIObjectRef> destinationRefs;
  // Sources come first: with 2 sources and 1 destination, i = 0 and 1 make sources and i = 2 the
  // destination. Generated ids are handed out in the same order.
  for (ItemCount i = 0; i < sources + destinations; ++i) {
    MidiObject endpoint{i < sources ? MidiObjectKind::Source : MidiObjectKind::Destination};
    endpoint.parent = entityRef;
    (i < sources ? sourceRefs : destinationRefs).push_back(add(std::move(endpoint), true));
  }
  // The entity and its device are looked up only after the last add, so no reference is held while
  // the table grows.
  MidiObject& added = objects_.at(entityRef);
  added.sources = std::move(sourceRefs);
  added.destinations = std::move(destinationRefs);
  objects_.at(device).entities.push_back(entityRef);
  *outEntity = entityRef;
  return noErr;
}

OSStatus MidiServer::addToSetup(MIDIDeviceRef device) {
  std::lock_guard lock(lock_);
  MidiObject* object = find(device, MidiObjectKind::Device);
  if (object == nullptr) return kMIDIObjectNotFound;
  // Adding a device twice succeeds and lists it once.
  if (!object->inSetup) {
    object->inSetup = true;
    setup_.push_back(device);
  }
  return noErr;
}

OSStatus MidiServer::removeFromSetup(MIDIDeviceRef device) {
  std::unique_lock lock(lock_);
  MidiObject* object = find(device, MidiObjectKind::Device);
  if (object == nullptr) return kMIDIObjectNotFound;
  // Cleared before the wait below, which releases the lock: from here new sends, connections and
  // received lists are refused, so the number of senders can only fall.
  object->inSetup = false;
  std::erase(setup_, device);
  // The refs of the device, its entities and their endpoints are gathered now, because another
  // removal may erase these objects during the wait.
  std::vector<MIDIObjectRef> doomed{device};
  for (MIDIEntityRef entity : object->entities) {
    doomed.push_back(entity);
    const MidiObject& e = objects_.at(entity);
    doomed.insert(doomed.end(), e.sources.begin(), e.sources.end());
    doomed.insert(doomed.end(), e.destinations.begin(), e.destinations.end());
  }
  std::erase_if(connections_, [&](const Connection& c) {
    return std::find(doomed.begin(), doomed.end(), c.source) != doomed.end();
  });
  // A send from inside the driver (the device answering by unplugging) does
  // not wait for itself.
  const std::thread::id self = std::this_thread::get_id();
  clk::wait(lock, sendsDone_, [&] {
    // The device is looked up at each check, since another thread removing it too may have
    // finished first. Erasing the refs again is then harmless, as erase() ignores unknown ones.
    const MidiObject* d = find(device);
    return d == nullptr || std::all_of(d->senders.begin(), d->senders.end(),
                                       [&](std::thread::id sender) { return sender == self; });
  });
  for (MIDIObjectRef ref : doomed) erase(ref);
  return noErr;
}

OSStatus MidiServer::received(MIDIEndpointRef source, const MIDIPacketList* list) {
  std::lock_guard lock(lock_);
  if (const OSStatus status = checkEndpoint(source, MidiObjectKind::Source); status != noErr)
    return status;
  if (list == nullptr) return kMIDIUnknownProperty;
  const std::vector<Packet> packets = PacketListBuffer::packetsOf(*list);
  // One time is taken for all connections, so the coalescing window of each receiver counts from
  // the same moment.
  const uint64_t now = clk::nowNanos();
  for (const Connection& connection : connections_) {
    if (connection.source != source) continue;
    const MidiObject& port = objects_.at(connection.port);
    const MidiObject& client = objects_.at(port.parent);
    // Each connection gets its own copy of the packets along with the callback to call, so the
    // receive thread need not ask the server. Queueing under the lock gives all receivers the
    // lists in the same order, and two connected ports of one client get a delivery each.
    client.receiver->enqueue(
        {connection.port, port.readProc, port.readProcRefCon, connection.connRefCon, now, packets});
  }
  return noErr;
}

}  // namespace platform::coremidi
