/*
 * Exercises a user-space view of the IOKit kernel interface with GoogleTest: registry and service
 * life cycle, driver matching and power, then command gates, timers, locks, thread calls, shared
 * memory and logging. The service tests build small provider trees from recording subclasses and
 * compare what those subclasses noted down. The timing tests switch to a virtual clock and follow
 * one pattern: start a second thread or arm a timer, wait until it is blocked where the test needs
 * it, then advance the clock or send a wakeup and check the result. The event list, the driver's
 * static counters and the driver catalogue outlive a single test, so tests that depend on them
 * reset or empty them.
 */
#include <IOKit/IOBufferMemoryDescriptor.h>
#include <IOKit/IOCatalogue.h>
#include <IOKit/IOCommandGate.h>
#include <IOKit/IOLib.h>
#include <IOKit/IOLocks.h>
#include <IOKit/IOService.h>
#include <IOKit/IOTimerEventSource.h>
#include <IOKit/IOWorkLoop.h>
#include <PlatformClock/PlatformClock.h>
#include <PlatformKernel/KernelExtensions.h>
#include <PlatformKernel/KernelLog.h>
#include <PlatformKernel/PowerManagement.h>
#include <gtest/gtest.h>
#include <kern/thread_call.h>
#include <libkern/c++/OSBoolean.h>
#include <libkern/c++/OSData.h>
#include <libkern/c++/OSNumber.h>
#include <sys/mman.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "TemporaryRoot.h"

namespace clk = platform::clock;

namespace {

// Shared by all recording services and not locked. Entries stay in call order, which is what the
// termination test compares.
std::vector<std::string> gEvents;

// Builds entries such as "stop nub". The name is read at the time of the call, so the service must
// still be intact.
void record(const IOService* service, const char* what) {
  gEvents.push_back(std::string(what) + " " + service->getName());
}

// A service that records its life cycle.
class RecordingService : public IOService {
  OSDeclareDefaultStructors(RecordingService)

 public:
  bool willTerminate(IOService* provider, IOOptionBits options) override {
    record(this, "willTerminate");
    return IOService::willTerminate(provider, options);
  }
  bool didTerminate(IOService* provider, IOOptionBits options, bool* defer) override {
    record(this, "didTerminate");
    return IOService::didTerminate(provider, options, defer);
  }
  void stop(IOService* provider) override {
    record(this, "stop");
    IOService::stop(provider);
  }

 protected:
  // Records before calling the base class, because the base free() destroys the object and its
  // name could not be read afterwards.
  void free() override {
    record(this, "free");
    IOService::free();
  }
};
OSDefineMetaClassAndStructors(RecordingService, IOService)

class TestNub : public RecordingService {
  OSDeclareDefaultStructors(TestNub)
};
OSDefineMetaClassAndStructors(TestNub, RecordingService)

// Matched on TestNub; refuses to start when its personality says so, and
// takes part in power management.
class TestDriver : public RecordingService {
  OSDeclareDefaultStructors(TestDriver)

 public:
  // Static because matching creates the drivers and the test has no instance to ask beforehand.
  // The count is therefore the sum over all drivers: two drivers that each get one call give 2.
  static std::atomic<int> powerCalls;
  static std::atomic<long> lastPowerState;

  // The refusal comes before the base start() and the power management calls, so a refusing driver
  // has nothing to undo. PMinit() has to precede joinPMtree(), and the driver joins its provider's
  // power tree before it registers its states.
  bool start(IOService* provider) override {
    if (getProperty("FailStart")) return false;
    if (!IOService::start(provider)) return false;
    record(this, "start");
    PMinit();
    provider->joinPMtree(this);
    registerPowerDriver(this, states_, 2);
    return true;
  }
  // Leaves power management before the inherited stop() runs, undoing what start() set up.
  void stop(IOService* provider) override {
    PMstop();
    RecordingService::stop(provider);
  }
  // Stores the state before raising the count, so whoever sees the new count also sees a state at
  // least that recent. kIOPMAckImplied tells the caller that the change is complete on return, so
  // no later acknowledgement is due.
  IOReturn setPowerState(unsigned long state, IOService*) override {
    lastPowerState = static_cast<long>(state);
    ++powerCalls;
    return kIOPMAckImplied;
  }

 private:
  // The index is the power state number: 0 offers and needs nothing, 1 is usable and needs power
  // from its parent. The length must agree with the 2 passed to registerPowerDriver(). The array
  // is a member, so it lives as long as the driver.
  IOPMPowerState states_[2] = {{kIOPMPowerStateVersion1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                               {kIOPMPowerStateVersion1, kIOPMDeviceUsable, kIOPMPowerOn,
                                kIOPMPowerOn, 0, 0, 0, 0, 0, 0, 0, 0}};
};
std::atomic<int> TestDriver::powerCalls{0};
std::atomic<long> TestDriver::lastPowerState{-1};
OSDefineMetaClassAndStructors(TestDriver, RecordingService)

template <class Service>
Service* makeService(const char* name) {
  // The new object starts with one reference, which passes to the caller. The caller must release
  // it, even after attaching the service to a registry tree.
  Service* service = new Service;
  service->init();
  service->setName(name);
  return service;
}

// Holds a factory instead of an object, so each value is created while its test runs. The test
// owns the returned reference and releases it.
struct PropertyCase {
  const char* name;
  std::function<OSObject*()> make;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const PropertyCase& c, std::ostream* os) {
  *os << c.name;
}

class PropertyRoundTripTest : public testing::TestWithParam<PropertyCase> {};

TEST_P(PropertyRoundTripTest, ReadsBackAnEqualValue) {
  IORegistryEntry* entry = new IORegistryEntry;
  ASSERT_TRUE(entry->init());
  OSObject* value = GetParam().make();
  ASSERT_TRUE(entry->setProperty("key", value));
  EXPECT_TRUE(value->isEqualTo(entry->getProperty("key")));
  // The copied dictionary belongs to the caller. It must keep its value when the entry drops the
  // key, which the check after removeProperty() proves.
  OSDictionary* copy = entry->dictionaryWithProperties();
  EXPECT_TRUE(value->isEqualTo(copy->getObject("key")));
  entry->removeProperty("key");
  EXPECT_EQ(entry->getProperty("key"), nullptr);
  EXPECT_TRUE(value->isEqualTo(copy->getObject("key")));
  copy->release();
  value->release();
  entry->release();
}

INSTANTIATE_TEST_SUITE_P(
    Properties, PropertyRoundTripTest,
    testing::Values(PropertyCase{"String", [] { return OSString::withCString("Velmor"); }},
                    PropertyCase{"Number", [] { return OSNumber::withNumber(0x1000, 32); }},
                    PropertyCase{"Boolean",
                                 []() -> OSObject* { return OSBoolean::withBoolean(true); }},
                    PropertyCase{"Data", [] { return OSData::withBytes("\x01\x02", 2); }},
                    PropertyCase{"NestedDictionary",
                                 []() -> OSObject* {
                                   // Each collection retains what is put in it, so the local
                                   // references to the number and the array are released once they
                                   // are stored. Only the dictionary's own reference is handed
                                   // out.
                                   OSDictionary* d = OSDictionary::withCapacity(2);
                                   OSArray* a = OSArray::withCapacity(1);
                                   OSNumber* n = OSNumber::withNumber(48000, 32);
                                   a->setObject(n);
                                   d->setObject("rates", a);
                                   n->release();
                                   a->release();
                                   return d;
                                 }}),
    [](const testing::TestParamInfo<PropertyCase>& info) { return info.param.name; });

// Opening again as the same client succeeds but does not nest: after two opens by the first
// client, one close leaves the provider free. A close by a client that does not have it open
// changes nothing.
TEST(IOService_Open, ASecondClientIsRefusedUntilTheFirstCloses) {
  IOService* provider = makeService<IOService>("provider");
  IOService* first = makeService<IOService>("first");
  IOService* second = makeService<IOService>("second");
  EXPECT_TRUE(provider->open(first));
  EXPECT_TRUE(provider->open(first));
  EXPECT_FALSE(provider->open(second));
  EXPECT_TRUE(provider->isOpen(first));
  EXPECT_FALSE(provider->isOpen(second));
  provider->close(second);
  EXPECT_TRUE(provider->isOpen());
  provider->close(first);
  EXPECT_FALSE(provider->isOpen());
  EXPECT_TRUE(provider->open(second));
  provider->close(second);
  for (IOService* s : {provider, first, second}) s->release();
}

// Builds the chain root, nub, driver, engine and terminates it from the nub. willTerminate must
// run from nub to engine, then didTerminate and stop in pairs from engine back to nub, and free
// only after every stop. The root is not terminated, so it has no entry when the lists are
// compared.
TEST(IOService_Terminate, RunsWillTerminateDownwardsThenStopsUpwards) {
  // Other tests that use recording services append here too, and the comparison below covers the
  // whole list.
  gEvents.clear();
  RecordingService* root = makeService<RecordingService>("root");
  TestNub* nub = makeService<TestNub>("nub");
  RecordingService* driver = makeService<RecordingService>("driver");
  RecordingService* engine = makeService<RecordingService>("engine");
  ASSERT_TRUE(nub->attach(root));
  ASSERT_TRUE(driver->attach(nub));
  ASSERT_TRUE(engine->attach(driver));
  // The driver still has the nub open when termination begins, and the test never closes it.
  // Termination is expected to run to the end all the same.
  ASSERT_TRUE(nub->open(driver));
  for (IOService* s : {static_cast<IOService*>(nub), static_cast<IOService*>(driver),
                       static_cast<IOService*>(engine)}) {
    s->release();  // the registry links hold them now
  }
  EXPECT_TRUE(nub->terminate());
  EXPECT_EQ(gEvents,
            (std::vector<std::string>{"willTerminate nub", "willTerminate driver",
                                      "willTerminate engine", "didTerminate engine", "stop engine",
                                      "didTerminate driver", "stop driver", "didTerminate nub",
                                      "stop nub", "free nub", "free driver", "free engine"}));
  // Records "free root", which is harmless here because the list has already been compared.
  root->release();
}

// A kernel extension bundle whose personalities match TestNub.
const char* kTestKext = R"(<dict>
  <key>CFBundleIdentifier</key><string>com.velmor.tests.driver</string>
  <key>IOKitPersonalities</key><dict>
    <key>Refusing</key><dict>
      <key>IOClass</key><string>TestDriver</string>
      <key>IOProviderClass</key><string>TestNub</string>
      <key>IOProbeScore</key><integer>20</integer>
      <key>FailStart</key><true/>
    </dict>
    <key>Working</key><dict>
      <key>IOClass</key><string>TestDriver</string>
      <key>IOProviderClass</key><string>TestNub</string>
      <key>IOProbeScore</key><integer>10</integer>
      <key>RecoveryFlags</key><integer>4096</integer>
      <key>SampleRates</key><array><integer>44100</integer><integer>48000</integer></array>
    </dict>
    <key>Elsewhere</key><dict>
      <key>IOClass</key><string>TestDriver</string>
      <key>IOProviderClass</key><string>IOUSBHostDevice</string>
    </dict>
  </dict>
</dict>)";

// Covers both orders of arrival: one nub is registered before the extension is loaded, the other
// after. For each nub the Refusing personality ranks first with score 20 but its start() returns
// false, so Working with score 10 must take its place. Elsewhere names another provider class and
// is not a candidate.
TEST(IOService_Matching, StartsTheBestDriverThatStartsWithItsPersonality) {
  TestDriver::powerCalls = 0;
  TestDriver::lastPowerState = -1;
  TemporaryRoot root;
  root.write("/Library/Extensions/Test.kext/Contents/Info.plist", plistXML(kTestKext));
  RecordingService* bus = makeService<RecordingService>("bus");
  TestNub* early = makeService<TestNub>("early");
  ASSERT_TRUE(early->attach(bus));
  early->registerService();
  EXPECT_EQ(early->getChildEntry(gIOServicePlane), nullptr);

  ASSERT_TRUE(platform::kernel::loadKernelExtension("/Library/Extensions/Test.kext"));
  // Both nubs are created before the first pass, but the late one is attached and registered only
  // in its own pass, when the personalities are already in the catalogue.
  for (TestNub* nub : {early, makeService<TestNub>("late")}) {
    if (nub != early) {
      ASSERT_TRUE(nub->attach(bus));
      nub->registerService();
    }
    TestDriver* driver = OSDynamicCast(TestDriver, nub->getChildEntry(gIOServicePlane));
    ASSERT_NE(driver, nullptr);
    // Only the Refusing personality carries this key, so its absence shows that the running driver
    // came from Working and that the failed one is no longer the nub's first child.
    EXPECT_EQ(driver->getProperty("FailStart"), nullptr);
    OSNumber* flags = OSDynamicCast(OSNumber, driver->getProperty("RecoveryFlags"));
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(flags->unsigned32BitValue(), 0x1000u);
    OSArray* rates = OSDynamicCast(OSArray, driver->getProperty("SampleRates"));
    ASSERT_NE(rates, nullptr);
    EXPECT_EQ(rates->getCount(), 2u);
    // The personality itself has no such key. The value comes from the top level of the bundle's
    // property list, so loading must have added it.
    EXPECT_TRUE(OSDynamicCast(OSString, driver->getProperty("CFBundleIdentifier"))
                    ->isEqualTo("com.velmor.tests.driver"));
    nub->release();
  }
  // Power changes must have finished before the counters are read. Two drivers starting give 2
  // calls ending in state 1; sleep adds one call for each driver, giving 4 and state 0; waking
  // returns them to state 1.
  platform::kernel::power::settle();
  EXPECT_EQ(TestDriver::powerCalls.load(), 2);
  EXPECT_EQ(TestDriver::lastPowerState.load(), 1);
  platform::kernel::power::systemSleep();
  platform::kernel::power::settle();
  EXPECT_EQ(TestDriver::powerCalls.load(), 4);
  EXPECT_EQ(TestDriver::lastPowerState.load(), 0);
  platform::kernel::power::systemWake();
  platform::kernel::power::settle();
  EXPECT_EQ(TestDriver::lastPowerState.load(), 1);

  // Works on a copied array, because terminating a nub detaches it from the bus and would change
  // the live set of children during the loop.
  OSArray* nubs = bus->copyChildEntries(gIOServicePlane);
  for (unsigned int i = 0; i < nubs->getCount(); ++i) {
    OSDynamicCast(IOService, nubs->getObject(i))->terminate();
  }
  nubs->release();
  bus->release();
  // The catalogue is global, so personalities left in it could still match a TestNub registered by
  // a later test.
  gIOCatalogue->removeAllDrivers();
}

// Counts the actions inside the gate at once and in all.
struct GateProbe : OSObject {
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  int total = 0;  // only touched inside the gate
  IOCommandGate* gate = nullptr;
};

// A non-null nest makes the action run itself once more through the gate it already holds. The
// inner call passes no argument, so the nesting stops there: inside goes 1, 2, 1, 0 and total
// grows by 2.
IOReturn countAction(OSObject* owner, void* nest, void*, void*, void*) {
  GateProbe* probe = static_cast<GateProbe*>(owner);
  int now = ++probe->inside;
  // Load and store are separate steps, so this keeps the true maximum only because the gate lets
  // one thread in at a time.
  probe->most = std::max(probe->most.load(), now);
  ++probe->total;
  if (nest) probe->gate->runAction(countAction);
  --probe->inside;
  return kIOReturnSuccess;
}

// Four threads make 200 calls, and each call counts twice through nesting: 4 * 200 * 2 = 1600. A
// lost update to the plain int total, or a maximum above 2, would mean that two threads were
// inside together.
TEST(IOCommandGate_RunAction, SerialisesThreadsAndNestsOnOne) {
  IOWorkLoop* loop = IOWorkLoop::workLoop();
  GateProbe* probe = new GateProbe;
  probe->gate = IOCommandGate::commandGate(probe);
  ASSERT_EQ(loop->addEventSource(probe->gate), kIOReturnSuccess);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([probe] {
      // The probe is passed as the nest argument merely because it is a non-null pointer; the
      // action does not dereference it.
      for (int i = 0; i < 200; ++i) probe->gate->runAction(countAction, probe);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(probe->total, 1600);
  EXPECT_EQ(probe->most.load(), 2);  // only by nesting
  loop->removeEventSource(probe->gate);
  probe->gate->release();
  probe->release();
  loop->release();
}

// Runs inside the gate, as commandSleep() requires. The outcome of the sleep goes out through the
// result pointer, while the action itself reports success. The deadline is 5 ms ahead, counted
// from when the action runs.
IOReturn sleepAction(OSObject* owner, void* event, void* result, void*, void*) {
  IOCommandGate* gate = static_cast<GateProbe*>(owner)->gate;
  *static_cast<IOReturn*>(result) =
      gate->commandSleep(event, clk::deadlineAfter(5'000'000), THREAD_UNINT);
  return kIOReturnSuccess;
}

// Wakes by address, so it must be given the same event pointer as the sleeper. It goes through the
// gate too and can run only if the sleeper has let go of it.
IOReturn wakeAction(OSObject* owner, void* event, void*, void*, void*) {
  static_cast<GateProbe*>(owner)->gate->commandWakeup(event);
  return kIOReturnSuccess;
}

TEST(IOCommandGate_Sleep, OpensTheGateAndTellsWokenFromTimedOut) {
  clk::useVirtualClock();
  IOWorkLoop* loop = IOWorkLoop::workLoop();
  GateProbe* probe = new GateProbe;
  probe->gate = IOCommandGate::commandGate(probe);
  loop->addEventSource(probe->gate);
  int event = 0;
  for (bool wake : {true, false}) {
    IOReturn result = -1;
    std::thread sleeper([&] { probe->gate->runAction(sleepAction, &event, &result); });
    // The sleeper has to be asleep first. An earlier wakeup would find nobody and be lost, and an
    // earlier clock step would put the deadline beyond the new time, so join() would not return.
    ASSERT_TRUE(clk::waitForThread(sleeper.get_id()));
    if (wake) {
      probe->gate->runAction(wakeAction, &event);  // the gate is open while it sleeps
    } else {
      clk::advance(5'000'000);
    }
    sleeper.join();
    EXPECT_EQ(result, wake ? THREAD_AWAKENED : THREAD_TIMED_OUT);
  }
  loop->removeEventSource(probe->gate);
  probe->gate->release();
  probe->release();
  loop->release();
}

struct TimerOwner : OSObject {
  std::atomic<int> fired{0};
  std::atomic<uint64_t> firedAt{0};
};

// Stores the time before raising the count, so a reader that sees the timer as fired also finds
// the matching time.
void timerFired(OSObject* owner, IOTimerEventSource*) {
  auto* timer = static_cast<TimerOwner*>(owner);
  timer->firedAt = clk::nowNanos();
  ++timer->fired;
}

// After 127 ms nothing has fired; one more millisecond reaches 128 ms and fires it, stamped start
// + 128,000,000 ns. A further 500 ms adds nothing, as the timer does not rearm itself. The second
// half arms it again but cancels before the clock moves, so the count stays at 1.
TEST(IOTimerEventSource_Timeout, FiresOnceAfter128msOfVirtualTimeUnlessCancelled) {
  clk::useVirtualClock();
  IOWorkLoop* loop = IOWorkLoop::workLoop();
  TimerOwner* owner = new TimerOwner;
  IOTimerEventSource* timer = IOTimerEventSource::timerEventSource(owner, timerFired);
  loop->addEventSource(timer);
  const uint64_t start = clk::nowNanos();
  ASSERT_EQ(timer->setTimeoutMS(128), kIOReturnSuccess);
  ASSERT_TRUE(clk::waitForWaiters(1));
  clk::advance(127'000'000);
  EXPECT_EQ(owner->fired.load(), 0);
  clk::advance(1'000'000);
  EXPECT_EQ(owner->fired.load(), 1);
  EXPECT_EQ(owner->firedAt.load(), start + 128'000'000);
  clk::advance(500'000'000);
  EXPECT_EQ(owner->fired.load(), 1);

  timer->setTimeoutMS(128);
  timer->cancelTimeout();
  clk::advance(500'000'000);
  EXPECT_EQ(owner->fired.load(), 1);
  loop->removeEventSource(timer);
  timer->release();
  owner->release();
  loop->release();
}

struct LoopHolder : OSObject {
  IOWorkLoop* loop = nullptr;
};

// Runs as a timer action on the work loop's own thread and gives up the reference the test
// obtained from workLoop(). The macro also clears the pointer, which the test uses as proof that
// the action ran.
void releaseLoop(OSObject* owner, IOTimerEventSource*) {
  OSSafeReleaseNULL(static_cast<LoopHolder*>(owner)->loop);
}

TEST(IOWorkLoop_Free, TheLastReleaseMayComeFromTheLoopsOwnThread) {
  clk::useVirtualClock();
  LoopHolder* holder = new LoopHolder;
  holder->loop = IOWorkLoop::workLoop();
  IOTimerEventSource* timer = IOTimerEventSource::timerEventSource(holder, releaseLoop);
  holder->loop->addEventSource(timer);
  timer->setTimeoutMS(1);
  clk::advance(1'000'000);  // returns once the loop's thread has ended
  EXPECT_EQ(holder->loop, nullptr);
  // The timer outlives its loop, because the test still holds its own reference, and it must no
  // longer point to the freed loop. That is also why there is no removeEventSource() here.
  EXPECT_EQ(timer->getWorkLoop(), nullptr);
  timer->release();
  holder->release();
}

TEST(IOLock_SleepDeadline, TellsWokenFromTimedOut) {
  clk::useVirtualClock();
  IOLock* lock = IOLockAlloc();
  int event = 0;
  for (bool wake : {true, false}) {
    int result = -1;
    std::thread sleeper([&] {
      IOLockLock(lock);
      // Gives up the lock while asleep and takes it again before returning, whether woken or timed
      // out. The unlock that follows is therefore needed in both cases.
      result = IOLockSleepDeadline(lock, &event, clk::deadlineAfter(10'000'000), THREAD_UNINT);
      IOLockUnlock(lock);
    });
    ASSERT_TRUE(clk::waitForThread(sleeper.get_id()));
    if (wake) {
      IOLockLock(lock);
      // The last argument asks to wake a single thread. Taking the lock first is possible only
      // because the sleeper released it.
      IOLockWakeup(lock, &event, true);
      IOLockUnlock(lock);
    } else {
      clk::advance(10'000'000);
    }
    sleeper.join();
    EXPECT_EQ(result, wake ? THREAD_AWAKENED : THREAD_TIMED_OUT);
  }
  IOLockFree(lock);
}

// A stop that sleeps with its lock held while another thread wants the lock:
// time must still move, or the holder never wakes.
TEST(IOLock_Lock, AWaiterLetsTheHolderSleepOnTheClock) {
  clk::useVirtualClock();
  IOLock* lock = IOLockAlloc();
  std::atomic<bool> holding = false;
  std::thread holder([&] {
    IOLockLock(lock);
    // Set only once the lock is taken, so the check after waiting for this thread proves that it
    // sleeps as the owner. IOSleep(), unlike IOLockSleepDeadline(), does not release the lock.
    holding = true;
    IOSleep(80);
    IOLockUnlock(lock);
  });
  ASSERT_TRUE(clk::waitForThread(holder.get_id()));
  ASSERT_TRUE(holding);
  const uint64_t start = clk::nowNanos();
  std::thread waiter([&] {
    IOLockLock(lock);
    IOLockUnlock(lock);
  });
  ASSERT_TRUE(clk::waitForThread(waiter.get_id()));
  EXPECT_FALSE(IOLockTryLock(lock));
  clk::advance(80'000'000);
  holder.join();
  waiter.join();
  // The waiter must add no time of its own: only the holder's 80 ms have passed when both threads
  // are done.
  EXPECT_EQ(clk::nowNanos() - start, 80'000'000u);
  EXPECT_TRUE(IOLockTryLock(lock));
  IOLockUnlock(lock);
  IOLockFree(lock);
}

TEST(IOLock_Recursive, NestsAndKnowsItsOwner) {
  IORecursiveLock* lock = IORecursiveLockAlloc();
  IORecursiveLockLock(lock);
  IORecursiveLockLock(lock);
  EXPECT_TRUE(IORecursiveLockHaveLock(lock));
  // Starts as true, so the test passes only if the other thread ran and was refused by both calls.
  bool otherHas = true;
  std::thread([&] {
    otherHas = IORecursiveLockHaveLock(lock) || IORecursiveLockTryLock(lock);
  }).join();
  EXPECT_FALSE(otherHas);
  // Two locks need two unlocks; ownership is checked again only after the second.
  IORecursiveLockUnlock(lock);
  IORecursiveLockUnlock(lock);
  EXPECT_FALSE(IORecursiveLockHaveLock(lock));
  IORecursiveLockFree(lock);
}

// Occupies the thread call machinery with a blocker so that the counted call stays queued while it
// is examined. Entering returns false when the call was not yet pending and true when it already
// was; cancelling returns true only if there was a pending call to remove.
TEST(ThreadCall_Enter, ReportsAlreadyPending) {
  // Static because the callbacks are lambdas without captures, as a plain function pointer
  // requires. Statics survive a repeated run and a promise can be set only once, hence the fresh
  // values assigned below.
  static std::promise<void> release;
  static std::promise<void> blockerRunning;
  static std::atomic<int> runs{0};
  runs = 0;
  release = {};
  blockerRunning = {};
  thread_call_t blocker = thread_call_allocate(
      [](thread_call_param_t, thread_call_param_t) {
        blockerRunning.set_value();
        release.get_future().wait();
      },
      nullptr);
  thread_call_t counted =
      thread_call_allocate([](thread_call_param_t, thread_call_param_t) { ++runs; }, nullptr);
  EXPECT_FALSE(thread_call_enter(blocker));
  // Waits until the blocker is really running; before that, the counted call could be run instead
  // of staying pending.
  blockerRunning.get_future().wait();
  EXPECT_FALSE(thread_call_enter(counted));
  EXPECT_TRUE(thread_call_enter(counted));
  EXPECT_TRUE(thread_call_cancel(counted));
  EXPECT_FALSE(thread_call_cancel(counted));
  EXPECT_FALSE(thread_call_enter(counted));
  release.set_value();
  EXPECT_TRUE(thread_call_free(blocker));
  EXPECT_TRUE(thread_call_free(counted));
  // The first enter was cancelled and the second found the call already pending, so only the last
  // one can have run. Whether it has done so by now is left open.
  EXPECT_LE(runs.load(), 1);
}

TEST(IOBufferMemoryDescriptor_Shared, IsZeroedSharedMemoryOfTheAskedSize) {
  IOBufferMemoryDescriptor* buffer = IOBufferMemoryDescriptor::inTaskWithOptions(
      kernel_task, kIODirectionInOut | kIOMemoryKernelUserShared, 32);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->getLength(), 32u);
  EXPECT_EQ(buffer->getDirection(), kIODirectionInOut);
  auto* bytes = static_cast<uint8_t*>(buffer->getBytesNoCopy());
  EXPECT_EQ(std::count(bytes, bytes + 32, 0), 32);
  // Maps the same memory a second time through its descriptor, so a byte written through the
  // buffer's own pointer must show up at the other address.
  void* other = mmap(nullptr, 32, PROT_READ, MAP_SHARED, buffer->sharedMemoryFileDescriptor(), 0);
  ASSERT_NE(other, MAP_FAILED);
  bytes[5] = 0x5A;
  EXPECT_EQ(static_cast<uint8_t*>(other)[5], 0x5A);
  munmap(other, 32);
  uint8_t out[40];
  // Reads are cut off at the end: from offset 30 of 32 only 2 of the 10 bytes remain. A pointer
  // request is not shortened: 30 + 3 exceeds 32, so the result is null.
  EXPECT_EQ(buffer->readBytes(30, out, 10), 2u);
  EXPECT_EQ(buffer->getBytesNoCopy(30, 3), nullptr);
  buffer->release();
}

TEST(IOLog_Capture, KeepsTheFormattedLines) {
  // The whole log is compared below, so lines from earlier tests must go first.
  platform::kernel::clearLog();
  IOLog("[* R I %d, 0x%x *]\n", 593, 0xE00002EB);
  EXPECT_EQ(platform::kernel::logLines(), std::vector<std::string>{"[* R I 593, 0xe00002eb *]\n"});
}

TEST(IOLib_Time, UptimeAndSleepsRunOnThePlatformClock) {
  clk::useVirtualClock();
  UInt64 before = 0;
  clock_get_uptime(&before);
  std::thread sleeper([] { IOSleep(2); });
  // The sleep must have begun before the clock moves, or its 2 ms would count from the later time
  // and join() would hang.
  ASSERT_TRUE(clk::waitForThread(sleeper.get_id()));
  clk::advance(2'000'000);
  sleeper.join();
  UInt64 after = 0;
  clock_get_uptime(&after);
  UInt64 ns = 0;
  // Uptime is in absolute time units, so the difference is converted before it is compared with 2
  // ms in nanoseconds.
  absolutetime_to_nanoseconds(after - before, &ns);
  EXPECT_EQ(ns, 2'000'000u);
}

}  // namespace
