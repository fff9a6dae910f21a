#include <IOKit/IOCatalogue.h>
#include <IOKit/IOService.h>

#include <vector>

#include "PowerManager.h"

OSDefineMetaClassAndStructors(IOService, IORegistryEntry)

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
  if (provider && provider->isOpen(this)) provider->close(this);
  return true;
}

bool IOService::isInactive() const {
  return inactive_.load();
}

IOService* IOService::getProvider() const {
  return OSDynamicCast(IOService, getParentEntry(gIOServicePlane));
}

IOWorkLoop* IOService::getWorkLoop() const {
  IOService* provider = getProvider();
  return provider ? provider->getWorkLoop() : nullptr;
}

IOReturn IOService::message(UInt32, IOService*, void*) {
  return kIOReturnUnsupported;
}

namespace {

// The clients of one service and the provider each was terminated from.
struct Terminated {
  IOService* service;
  IOService* provider;
};

void collectClients(IOService* provider, std::vector<Terminated>& out) {
  OSArray* clients = provider->copyChildEntries(gIOServicePlane);
  for (unsigned int i = 0; i < clients->getCount(); ++i) {
    IOService* client = OSDynamicCast(IOService, clients->getObject(i));
    if (!client || client->isInactive()) continue;
    client->retain();
    out.push_back({client, provider});
    collectClients(client, out);
  }
  clients->release();
}

}  // namespace

bool IOService::terminate(IOOptionBits options) {
  if (inactive_.exchange(true)) return false;
  gIOCatalogue->forgetService(this);
  std::vector<Terminated> order;
  retain();
  order.push_back({this, getProvider()});
  collectClients(this, order);
  for (size_t i = 1; i < order.size(); ++i) order[i].service->inactive_.store(true);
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
  for (const Terminated& entry : order) entry.service->release();
  return true;
}

void IOService::registerService(IOOptionBits) {
  if (isInactive()) return;
  registered_ = true;
  gIOCatalogue->matchService(this);
}

void IOService::startMatching() {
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

bool IOService::handleOpen(IOService* forClient, IOOptionBits, void*) {
  IOService* expected = nullptr;
  return openOwner_.compare_exchange_strong(expected, forClient) || expected == forClient;
}

void IOService::handleClose(IOService* forClient, IOOptionBits) {
  IOService* expected = forClient;
  openOwner_.compare_exchange_strong(expected, nullptr);
}

bool IOService::handleIsOpen(const IOService* forClient) const {
  IOService* owner = openOwner_.load();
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
  platform::kernel::PowerManager::instance().add(this, controllingDriver, numberOfStates);
  return kIOReturnSuccess;
}

IOReturn IOService::changePowerStateTo(unsigned long ordinal) {
  return platform::kernel::PowerManager::instance().request(this, ordinal);
}

IOReturn IOService::setPowerState(unsigned long, IOService*) {
  return kIOPMAckImplied;
}

void IOService::free() {
  platform::kernel::PowerManager::instance().remove(this);
  gIOCatalogue->forgetService(this);
  IORegistryEntry::free();
}
