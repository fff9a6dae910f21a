#pragma once
// The published services and the notifications on them: matching
// notifications by type, interest notifications by service. Handlers are
// called on the thread that publishes, matches, messages or terminates,
// with no lock of this layer held.

#include <IOKit/IOService.h>

#include <mutex>
#include <vector>

namespace platform::kernel {

class MatchingNotifier;
class InterestNotifier;

class ServicePublication {
 public:
  static ServicePublication& instance();

  // registerService's first publication, and the end of its matching.
  void published(IOService* service);
  void matched(IOService* service);
  // Termination: first the service leaves the published ones and its
  // interested parties hear kIOMessageServiceIsTerminated; once it has
  // stopped, the terminate notifications run.
  void terminating(IOService* service, IOOptionBits options);
  void terminated(IOService* service);
  // The service is being freed.
  void forget(IOService* service);

  IONotifier* addMatching(const OSSymbol* type, OSDictionary* matching,
                          IOServiceMatchingNotificationHandler handler, void* target, void* ref);
  IONotifier* addInterest(IOService* service, IOServiceInterestHandler handler, void* target,
                          void* ref);
  void message(IOService* service, UInt32 type, void* argument, vm_size_t argSize);
  OSArray* copyMatchingServices(OSDictionary* matching);

  void removeMatching(MatchingNotifier* notifier);
  void removeInterest(InterestNotifier* notifier);

 private:
  enum class Event { Publish, Match, Terminate };
  struct Published {
    IOService* service;  // not retained; it leaves the list before it ends
    bool matched;
  };

  ServicePublication() = default;
  void notify(Event event, IOService* service);
  // Retained snapshots, taken under the lock.
  std::vector<MatchingNotifier*> matchingFor(Event event);
  std::vector<IOService*> servicesFor(Event event);

  std::mutex mutex_;
  std::vector<Published> published_;
  std::vector<MatchingNotifier*> matching_;  // each holds a reference
  std::vector<InterestNotifier*> interest_;  // each holds a reference
};

}  // namespace platform::kernel
