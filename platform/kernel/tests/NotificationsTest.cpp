// Matching and interest notifications in the kernel: when they run, in what
// order, and how removal meets a handler in progress.

#include <IOKit/IOMessage.h>
#include <IOKit/IOService.h>
#include <gtest/gtest.h>
#include <libkern/c++/OSString.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

class NotifiedNub : public IOService {
  OSDeclareDefaultStructors(NotifiedNub)
};

}  // namespace

OSDefineMetaClassAndStructors(NotifiedNub, IOService)

namespace {

// The nub is attached below the registry root but not yet registered, so matching handlers hear of
// it only after the caller's registerService(). The caller owns the reference and gives it up
// through endNub().
NotifiedNub* makeNub(const char* name) {
  NotifiedNub* nub = new NotifiedNub;
  nub->init();
  nub->setName(name);
  nub->attachToParent(IORegistryEntry::getRegistryRoot(), gIOServicePlane);
  return nub;
}

// Terminates while the nub is still attached, then undoes makeNub() in reverse. The pointer must
// not be used afterwards.
void endNub(NotifiedNub* nub) {
  nub->terminate();
  nub->detachFromParent(IORegistryEntry::getRegistryRoot(), gIOServicePlane);
  nub->release();
}

struct Log {
  std::vector<std::string> events;
};

// The refCon is the label given at registration, so an entry reads label, space, service name, as
// in "published early".
bool logMatching(void* target, void* refCon, IOService* service, IONotifier*) {
  static_cast<Log*>(target)->events.push_back(std::string(static_cast<const char*>(refCon)) + " " +
                                              service->getName());
  return true;
}

IOReturn logInterest(void* target, void*, UInt32 type, IOService* provider, void*, vm_size_t) {
  char text[64];
  std::snprintf(text, sizeof text, "message 0x%08x %s", type, provider->getName());
  static_cast<Log*>(target)->events.push_back(text);
  return kIOReturnSuccess;
}

// The notifier keeps the log's address, so the log must outlive it or the notifier must be removed
// first.
IONotifier* addLogged(const OSSymbol* type, const char* label, Log& log) {
  OSDictionary* matching = IOService::serviceMatching("NotifiedNub");
  IONotifier* notifier =
      IOService::addMatchingNotification(type, matching, logMatching, &log, (void*)label);
  matching->release();
  return notifier;
}

// The early nub is registered before any handler exists, so its two entries come from adding the
// notifications. The log is read without waiting, which relies on each event being delivered
// before the call that causes it returns.
TEST(MatchingNotification, PublishMatchAndTerminateInTheirOrder) {
  Log log;
  NotifiedNub* early = makeNub("early");
  early->registerService();
  IONotifier* published = addLogged(gIOFirstPublishNotification, "published", log);
  IONotifier* matched = addLogged(gIOFirstMatchNotification, "matched", log);
  IONotifier* terminated = addLogged(gIOTerminatedNotification, "terminated", log);
  ASSERT_NE(published, nullptr);
  NotifiedNub* late = makeNub("late");
  late->registerService();
  late->registerService();  // a second registration publishes nothing new
  IONotifier* interest = late->registerInterest(gIOGeneralInterest, logInterest, &log);
  ASSERT_NE(interest, nullptr);
  endNub(late);
  EXPECT_EQ(log.events, (std::vector<std::string>{"published early", "matched early",
                                                  "published late", "matched late",
                                                  "message 0xe0000010 late", "terminated late"}));
  for (IONotifier* notifier : {published, matched, terminated, interest}) notifier->remove();
  log.events.clear();
  NotifiedNub* after = makeNub("after");
  after->registerService();
  endNub(after);
  // This nub was known to the removed notifiers, so its termination would be logged if one of them
  // were still active.
  endNub(early);
  EXPECT_TRUE(log.events.empty());
}

TEST(MatchingNotification, UnknownTypeOrInterestIsRefused) {
  Log log;
  OSDictionary* matching = IOService::serviceMatching("NotifiedNub");
  OSString* type = OSString::withCString("IOServiceSometimes");
  EXPECT_EQ(IOService::addMatchingNotification(type, matching, logMatching, &log), nullptr);
  NotifiedNub* nub = makeNub("nub");
  EXPECT_EQ(nub->registerInterest(type, logInterest, &log), nullptr);
  type->release();
  matching->release();
  endNub(nub);
}

// Lets the test and a handler meet at fixed points. The promises can be set only once, so each
// instance serves a single blocking call.
struct Blocking {
  std::promise<void> entered;
  std::promise<void> proceed;
  std::atomic<bool> finished{false};
  IONotifier* self = nullptr;
};

// A second call would throw at set_value(). Terminating a nub also messages its interested
// clients, so the notifier has to be gone before endNub().
IOReturn blockingInterest(void* target, void*, UInt32, IOService*, void*, vm_size_t) {
  auto* blocking = static_cast<Blocking*>(target);
  blocking->entered.set_value();
  blocking->proceed.get_future().wait();
  // Set only after the wait, so true proves that the handler got past its blocking point.
  blocking->finished = true;
  return kIOReturnSuccess;
}

// remove() on another thread returns only after the handler in progress.
TEST(IONotifier_Remove, WaitsForTheHandlerInProgress) {
  Blocking blocking;
  NotifiedNub* nub = makeNub("nub");
  IONotifier* notifier = nub->registerInterest(gIOGeneralInterest, blockingInterest, &blocking);
  std::thread messenger([&] { nub->messageClients(0x1234); });
  // Ensures the handler is running, and blocked, before the removing thread starts.
  blocking.entered.get_future().wait();
  std::atomic<bool> finishedWhenRemoved{false};
  std::thread remover([&] {
    notifier->remove();
    // Sampled right after remove() returns; had it returned while the handler was blocked, this
    // could read false.
    finishedWhenRemoved = blocking.finished.load();
  });
  blocking.proceed.set_value();
  // Both threads use locals of this test by reference, so they are joined before it ends.
  remover.join();
  messenger.join();
  EXPECT_TRUE(finishedWhenRemoved);
  endNub(nub);
}

IOReturn removingInterest(void* target, void*, UInt32, IOService*, void*, vm_size_t) {
  auto* blocking = static_cast<Blocking*>(target);
  // Here remove() runs on the handler's own thread, so waiting for the handler to finish would
  // never end. The flag below is reached only if it returns.
  blocking->self->remove();
  blocking->finished = true;
  return kIOReturnSuccess;
}

// A handler may remove its own notifier; it is not called again.
TEST(IONotifier_Remove, FromItsOwnHandler) {
  Blocking blocking;
  NotifiedNub* nub = makeNub("nub");
  // The handler calls through self, so it must be stored before the first message is sent.
  blocking.self = nub->registerInterest(gIOGeneralInterest, removingInterest, &blocking);
  nub->messageClients(1);
  EXPECT_TRUE(blocking.finished);
  // Cleared so that a second call of the handler would be visible as true.
  blocking.finished = false;
  nub->messageClients(2);
  EXPECT_FALSE(blocking.finished);
  endNub(nub);
}

}  // namespace
