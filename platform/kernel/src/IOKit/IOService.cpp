/*
 * Gives registry entries the life of a device or driver: registered, matched, opened and
 * terminated. registerService announces a service and hands it to the catalogue, which attaches a
 * driver below it in the service plane; that driver may register too, and so the tree grows.
 * terminate takes down a service with its clients in phases that depend on their order.
 * Notifications pass through ServicePublication and power requests through PowerManager.
 */
#include <IOKit/IOCatalogue.h>
#include <IOKit/IOService.h>
#include <IOKit/IOUserClient.h>
#include <libkern/c++/OSString.h>

#include <vector>

#include "PowerManager.h"
#include "ServicePublication.h"

OSDefineMetaClassAndStructors(IOService, IORegistryEntry)

namespace {

// The caller owns the one reference and never gives it back, so the constants below stay usable
// during static destruction.
const OSSymbol* makeSymbol(const char* name) {
  return OSSymbol::withCString(name);  // used until exit
}

platform::kernel::ServicePublication& publication() {
  return platform::kernel::ServicePublication::instance();
}

}  // namespace

const OSSymbol* const gIOPublishNotification = makeSymbol("IOServicePublish");
const OSSymbol* const gIOFirstPublishNotification = makeSymbol("IOServiceFirstPublish");
const OSSymbol* const gIOMatchedNotification = makeSymbol("IOServiceMatched");
const OSSymbol* const gIOFirstMatchNotification = makeSymbol("IOServiceFirstMatch");
const OSSymbol* const gIOTerminatedNotification = makeSymbol("IOServiceTerminate");
const OSSymbol* const gIOGeneralInterest = makeSymbol("IOGeneralInterest");

bool IOService::init(OSDictionary* dictionary) {
  return IORegistryEntry::init(dictionary);
}

bool IOService::attach(IOService* provider) {
  return provider && attachToParent(provider, gIOServicePlane);
}

void IOService::detach(IOService* provider) {
  detachFromParent(provider, gIOServicePlane);
}

IOService* IOService::probe(IOService*, SInt32*) {
  return this;
}

bool IOService::start(IOService*) {
  return true;
}

void IOService::stop(IOService*) {}

bool IOService::willTerminate(IOService*, IOOptionBits) {
  return true;
}

bool IOService::didTerminate(IOService* provider, IOOptionBits, bool* defer) {
  if (defer) *defer = false;
  // A client that still has its provider open is closed here, so that it does not block the next
  // one to open it.
  if (provider && provider->isOpen(this)) provider->close(this);
  return true;
}

bool IOService::isInactive() const {
  return inactive_.load();
}

IOService* IOService::getProvider() const {
  // Null when there is no parent in the service plane or the first parent is not an IOService. The
  // result is not retained.
  return OSDynamicCast(IOService, getParentEntry(gIOServicePlane));
}

// Asks provider after provider up the tree until a class that overrides this supplies a loop; null
// if the top is reached.
IOWorkLoop* IOService::getWorkLoop() const {
  IOService* provider = getProvider();
  return provider ? provider->getWorkLoop() : nullptr;
}

IOReturn IOService::message(UInt32, IOService*, void*) {
  return kIOReturnUnsupported;
}

// Makes the client class named by the IOUserClientClass property and takes it through
// initWithTask, attach and start. The handler stays null unless all three succeed.
IOReturn IOService::newUserClient(task_t owningTask, void* securityID, UInt32 type,
                                  OSDictionary* properties, IOUserClient** handler) {
  if (!handler) return kIOReturnBadArgument;
  *handler = nullptr;
  OSString* className = OSDynamicCast(OSString, copyProperty("IOUserClientClass"));
  if (!className) return kIOReturnUnsupported;
  OSObject* object = OSMetaClass::allocClassWithName(className->getCStringNoCopy());
  className->release();
  IOUserClient* client = OSDynamicCast(IOUserClient, object);
  if (!client) {
    if (object) object->release();
    return kIOReturnUnsupported;
  }
  bool started =
      client->initWithTask(owningTask, securityID, type, properties) && client->attach(this);
  if (started && !client->start(this)) {
    // The registry link holds a reference, so a client that did not start has to be detached
    // before the release below can end it.
    client->detach(this);
    started = false;
  }
  if (!started) {
    client->release();
    return kIOReturnUnsupported;
  }
  *handler = client;  // the caller's reference; the registry link holds another
  return kIOReturnSuccess;
}

IOReturn IOService::newUserClient(task_t owningTask, void* securityID, UInt32 type,
                                  IOUserClient** handler) {
  return newUserClient(owningTask, securityID, type, nullptr, handler);
}

// The caller owns a reference to the result in both cases: a table passed in is retained, changed
// in place and returned, and otherwise a new one is made.
OSDictionary* IOService::serviceMatching(const char* className, OSDictionary* table) {
  if (!className) return nullptr;
  OSDictionary* matching = table;
  if (matching) {
    matching->retain();
  } else {
    matching = OSDictionary::withCapacity(2);
  }
  OSString* name = OSString::withCString(className);
  matching->setObject("IOProviderClass", name);
  name->release();
  return matching;
}

IONotifier* IOService::addMatchingNotification(const OSSymbol* type, OSDictionary* matching,
                                               IOServiceMatchingNotificationHandler handler,
                                               void* target, void* ref, SInt32) {
  return publication().addMatching(type, matching, handler, target, ref);
}

IONotifier* IOService::registerInterest(const OSSymbol* typeOfInterest,
                                        IOServiceInterestHandler handler, void* target, void* ref) {
  // Only general interest is supported, and it is compared by text, so a symbol made elsewhere
  // with the same text works too.
  if (!typeOfInterest || !typeOfInterest->isEqualTo(gIOGeneralInterest)) return nullptr;
  return publication().addInterest(this, handler, target, ref);
}

IOReturn IOService::messageClients(UInt32 type, void* argument, vm_size_t argSize) {
  publication().message(this, type, argument, argSize);
  return kIOReturnSuccess;
}

namespace {

// The clients of one service and the provider each was terminated from.
struct Terminated {
  IOService* service;
  IOService* provider;
};

// Lists active clients depth first, each ahead of its own clients. Nothing is marked during the
// walk, so a client of both A and B, when both are in the tree, appears twice, once with each
// provider, and both links get detached later.
void collectClients(IOService* provider, std::vector<Terminated>& out) {
  OSArray* clients = provider->copyChildEntries(gIOServicePlane);
  for (unsigned int i = 0; i < clients->getCount(); ++i) {
    IOService* client = OSDynamicCast(IOService, clients->getObject(i));
    if (!client || client->isInactive()) continue;
    // Keeps the client alive after detach has dropped the registry's reference; terminate releases
    // it at the end.
    client->retain();
    out.push_back({client, provider});
    collectClients(client, out);
  }
  clients->release();
}

}  // namespace

bool IOService::terminate(IOOptionBits options) {
  // The exchange lets one caller through; a second call, or one for a client already taken down
  // with its provider, returns false.
  if (inactive_.exchange(true)) return false;
  gIOCatalogue->forgetService(this);
  std::vector<Terminated> order;
  retain();
  order.push_back({this, getProvider()});
  collectClients(this, order);
  // Everything is marked before a hook runs, so that by then open and registerService refuse the
  // whole tree.
  for (size_t i = 1; i < order.size(); ++i) order[i].service->inactive_.store(true);
  for (const Terminated& entry : order) publication().terminating(entry.service, options);
  // willTerminate runs from the top down; didTerminate, stop and detach run from the bottom up, so
  // a client is stopped before its provider. For A with client B and B's client C, where A has a
  // provider too, that is A, B, C and then C, B, A.
  for (const Terminated& entry : order) {
    if (entry.provider) entry.service->willTerminate(entry.provider, options);
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (!it->provider) continue;
    bool defer = false;
    it->service->didTerminate(it->provider, options, &defer);
    it->service->stop(it->provider);
    it->service->detach(it->provider);
  }
  // Sent once the tree is taken apart, but before the references held in order are dropped, so the
  // services still exist.
  for (const Terminated& entry : order) publication().terminated(entry.service);
  for (const Terminated& entry : order) entry.service->release();
  return true;
}

void IOService::registerService(IOOptionBits) {
  if (isInactive()) return;
  // Keeps the service alive if a handler or driver lets go of it during the calls below.
  retain();
  bool first = !registered_.exchange(true);
  if (first) publication().published(this);
  gIOCatalogue->matchService(this);
  // Both announcements are made on the first registration only, while matching runs on each call.
  // This one is sent even if no driver started.
  if (first) publication().matched(this);
  release();
}

void IOService::startMatching() {
  // addDrivers calls this for the services it knows, so one that already has a driver is left
  // alone.
  if (registered_ && !matched_ && !isInactive()) gIOCatalogue->matchService(this);
}

// The catalogue has checked the provider class; services with match keys of
// their own (USB devices and interfaces) compare them here.
bool IOService::matchPropertyTable(OSDictionary*, SInt32*) {
  return true;
}

bool IOService::open(IOService* forClient, IOOptionBits options, void* arg) {
  if (!forClient || isInactive()) return false;
  return handleOpen(forClient, options, arg);
}

void IOService::close(IOService* forClient, IOOptionBits options) {
  if (handleIsOpen(forClient)) handleClose(forClient, options);
}

bool IOService::isOpen(const IOService* forClient) const {
  return handleIsOpen(forClient);
}

// One client owns the open at a time. When the exchange fails, expected receives the present
// owner, so a repeated open by the same client succeeds. Opens are not counted, and one close ends
// them.
bool IOService::handleOpen(IOService* forClient, IOOptionBits, void*) {
  IOService* expected = nullptr;
  return openOwner_.compare_exchange_strong(expected, forClient) || expected == forClient;
}

void IOService::handleClose(IOService* forClient, IOOptionBits) {
  IOService* expected = forClient;
  // Does nothing unless forClient is the owner, so a late close cannot end another client's open.
  openOwner_.compare_exchange_strong(expected, nullptr);
}

bool IOService::handleIsOpen(const IOService* forClient) const {
  IOService* owner = openOwner_.load();
  // A null client asks whether anyone has the service open.
  return forClient ? owner == forClient : owner != nullptr;
}

void IOService::PMinit() {}

void IOService::PMstop() {
  platform::kernel::PowerManager::instance().remove(this);
}

void IOService::joinPMtree(IOService*) {}

IOReturn IOService::registerPowerDriver(IOService* controllingDriver, IOPMPowerState* powerStates,
                                        unsigned long numberOfStates) {
  if (!controllingDriver || !powerStates || numberOfStates == 0) return kIOReturnBadArgument;
  // Only the number of states is handed on; the table itself is just checked for null.
  platform::kernel::PowerManager::instance().add(this, controllingDriver, numberOfStates);
  return kIOReturnSuccess;
}

IOReturn IOService::changePowerStateTo(unsigned long ordinal) {
  return platform::kernel::PowerManager::instance().request(this, ordinal);
}

IOReturn IOService::setPowerState(unsigned long, IOService*) {
  return kIOPMAckImplied;
}

// Takes the service out of the power manager, the catalogue and the publication before the base
// class tears down its links and properties. The catalogue's list is not retained, so a service
// that was never terminated would otherwise leave a dangling pointer there.
void IOService::free() {
  platform::kernel::PowerManager::instance().remove(this);
  gIOCatalogue->forgetService(this);
  publication().forget(this);
  IORegistryEntry::free();
}
