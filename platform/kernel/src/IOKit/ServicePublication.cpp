/*
 * Keeps the list of published services and tells notifiers about their publication, matching,
 * messages and termination. Each event copies the relevant notifiers under mutex_ with a reference
 * on each, then delivers after unlocking, so handlers can add or remove notifiers without
 * deadlock. A service is expected to pass through published(), matched(), terminating() and
 * terminated() in that order.
 */
#include "ServicePublication.h"

#include <IOKit/IOMessage.h>
#include <PlatformKernel/ServiceMatching.h>

#include <algorithm>

#include "InterestNotifier.h"
#include "MatchingNotifier.h"

namespace platform::kernel {

ServicePublication& ServicePublication::instance() {
  static ServicePublication* publication = new ServicePublication;  // used until exit
  return *publication;
}

void ServicePublication::published(IOService* service) {
  {
    std::lock_guard lock(mutex_);
    published_.push_back({service, false});
  }
  notify(Event::Publish, service);
}

void ServicePublication::matched(IOService* service) {
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(published_.begin(), published_.end(),
                           [service](const Published& p) { return p.service == service; });
    // An unpublished service is ignored, and so is a repeated call, so match notifications go out
    // once per publication.
    if (it == published_.end() || it->matched) return;
    it->matched = true;
  }
  notify(Event::Match, service);
}

// The service leaves the list before the message is sent, so a handler that looks up services no
// longer finds it there. The options travel as the pointer value itself, hence the size of 0.
void ServicePublication::terminating(IOService* service, IOOptionBits options) {
  forget(service);
  message(service, kIOMessageServiceIsTerminated,
          reinterpret_cast<void*>(static_cast<uintptr_t>(options)), 0);
}

void ServicePublication::terminated(IOService* service) {
  notify(Event::Terminate, service);
}

// Entries hold no reference, so one left behind would point to a freed service. Forgetting a
// service that isn't listed does nothing.
void ServicePublication::forget(IOService* service) {
  std::lock_guard lock(mutex_);
  std::erase_if(published_, [service](const Published& p) { return p.service == service; });
}

// Two references exist on success: the creator's, which goes to the caller, and one for the list.
// The notifier is listed before existing services are replayed, so a service published in between
// is not missed.
IONotifier* ServicePublication::addMatching(const OSSymbol* type, OSDictionary* matching,
                                            IOServiceMatchingNotificationHandler handler,
                                            void* target, void* ref) {
  MatchingNotifier* notifier = new MatchingNotifier;
  if (!notifier->initWith(type, matching, handler, target, ref)) {
    notifier->release();
    return nullptr;
  }
  {
    std::lock_guard lock(mutex_);
    notifier->retain();
    matching_.push_back(notifier);
  }
  // Services published before the notifier existed; one published
  // meanwhile is delivered once for the first-time types, as the notifier
  // keeps the services it has seen.
  Event existing = notifier->wants(false, true, false) ? Event::Match : Event::Publish;
  // Terminate notifications have nothing to replay, since terminated services are no longer
  // listed.
  if (!notifier->wants(false, false, true)) {
    notifier->retain();  // its handler may remove it meanwhile
    for (IOService* service : servicesFor(existing)) {
      notifier->deliver(service);
      service->release();
    }
    notifier->release();
  }
  return notifier;
}

// Unlike addMatching(), nothing is replayed: the handler hears only messages sent after this call.
IONotifier* ServicePublication::addInterest(IOService* service, IOServiceInterestHandler handler,
                                            void* target, void* ref) {
  InterestNotifier* notifier = new InterestNotifier;
  if (!notifier->initWith(service, handler, target, ref)) {
    notifier->release();
    return nullptr;
  }
  std::lock_guard lock(mutex_);
  notifier->retain();
  interest_.push_back(notifier);
  return notifier;
}

void ServicePublication::message(IOService* service, UInt32 type, void* argument,
                                 vm_size_t argSize) {
  // The references keep each notifier alive even if an earlier handler in this round removes it.
  std::vector<InterestNotifier*> interested;
  {
    std::lock_guard lock(mutex_);
    for (InterestNotifier* notifier : interest_) {
      if (notifier->service() != service) continue;
      notifier->retain();
      interested.push_back(notifier);
    }
  }
  for (InterestNotifier* notifier : interested) {
    notifier->deliver(type, argument, argSize);
    notifier->release();
  }
}

OSArray* ServicePublication::copyMatchingServices(OSDictionary* matching) {
  // Takes every published service, including those whose matching hasn't finished. Inactive ones
  // are left out below.
  std::vector<IOService*> services = servicesFor(Event::Publish);
  OSArray* result = OSArray::withCapacity(static_cast<unsigned int>(services.size()));
  for (IOService* service : services) {
    // The array takes its own reference, so the snapshot's is released whether or not the service
    // was added.
    if (!service->isInactive() && serviceMatches(service, matching)) result->setObject(service);
    service->release();
  }
  return result;
}

namespace {

// Drops the list's reference, outside the lock: freeing it may call back.
template <class Notifier>
void removeFrom(std::mutex& mutex, std::vector<Notifier*>& list, Notifier* notifier) {
  std::unique_lock lock(mutex);
  auto it = std::find(list.begin(), list.end(), notifier);
  // A second removal finds nothing and returns, so the list's reference is dropped only once.
  if (it == list.end()) return;
  list.erase(it);
  lock.unlock();
  notifier->release();
}

}  // namespace

void ServicePublication::removeMatching(MatchingNotifier* notifier) {
  removeFrom(mutex_, matching_, notifier);
}

void ServicePublication::removeInterest(InterestNotifier* notifier) {
  removeFrom(mutex_, interest_, notifier);
}

// Holds the service for the whole round, as a handler may drop other references to it.
void ServicePublication::notify(Event event, IOService* service) {
  service->retain();
  for (MatchingNotifier* notifier : matchingFor(event)) {
    notifier->deliver(service);
    notifier->release();
  }
  service->release();
}

std::vector<MatchingNotifier*> ServicePublication::matchingFor(Event event) {
  std::lock_guard lock(mutex_);
  std::vector<MatchingNotifier*> result;
  for (MatchingNotifier* notifier : matching_) {
    // Exactly one of the three flags is true for an event, so this asks whether the notifier's
    // type covers it.
    if (!notifier->wants(event == Event::Publish, event == Event::Match,
                         event == Event::Terminate)) {
      continue;
    }
    notifier->retain();
    result.push_back(notifier);
  }
  return result;
}

// The caller must release each service returned. With three entries of which one is matched,
// Event::Match gives one service and Event::Publish gives three.
std::vector<IOService*> ServicePublication::servicesFor(Event event) {
  std::lock_guard lock(mutex_);
  std::vector<IOService*> result;
  for (const Published& entry : published_) {
    if (event == Event::Match && !entry.matched) continue;
    entry.service->retain();
    result.push_back(entry.service);
  }
  return result;
}

}  // namespace platform::kernel
