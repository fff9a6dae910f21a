// Matching, registry reads and notifications from user space against the
// simulated USB bus.

#include <IOKit/IOKitLib.h>
#include <PlatformClock/PlatformClock.h>
#include <gtest/gtest.h>
#include <mach/mach_time.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "UsbTestDevices.h"

namespace clk = platform::clock;
using usb_test::kVendor;
using usb_test::makeDevice;
using usb_test::numberProperty;
using usb_test::vendorMatching;
using usb_test::withNumber;

namespace {

// Nanoseconds in a millisecond, the unit of the clock calls and time stamps below.
constexpr uint64_t kMs = 1'000'000;

// Reads the iterator to its end, which also arms it when it belongs to a matching notification.
// The caller owns one reference on each service returned and gives them back with releaseAll or
// one by one.
std::vector<io_service_t> drain(io_iterator_t iterator) {
  std::vector<io_service_t> services;
  while (io_service_t service = IOIteratorNext(iterator)) services.push_back(service);
  return services;
}

void releaseAll(const std::vector<io_service_t>& objects) {
  for (io_object_t object : objects) IOObjectRelease(object);
}

// Plugs two devices that differ in product and location, then checks that the iterator lists them
// in the order they were plugged.
TEST(IOServiceGetMatchingServices, ListsTheMatchingDevicesInPublicationOrder) {
  sim::UsbBus bus;
  IOUSBHostDevice* first = bus.plug(makeDevice(0x0101, 0x14100000));
  IOUSBHostDevice* second = bus.plug(makeDevice(0x0202, 0x14200000));
  io_iterator_t iterator = 0;
  ASSERT_EQ(IOServiceGetMatchingServices(kIOMasterPortDefault, vendorMatching(), &iterator),
            kIOReturnSuccess);
  std::vector<io_service_t> services = drain(iterator);
  IOObjectRelease(iterator);
  ASSERT_EQ(services.size(), 2u);
  EXPECT_EQ(numberProperty(services[0], "idProduct"), 0x0101);
  EXPECT_EQ(numberProperty(services[1], "idProduct"), 0x0202);
  EXPECT_EQ(numberProperty(services[1], "locationID"), 0x14200000);
  // The device conforms to IOUSBDevice although its class reads IOUSBHostDevice below, so clients
  // that match by the first name still find it.
  EXPECT_TRUE(IOObjectConformsTo(services[0], "IOUSBDevice"));
  EXPECT_TRUE(IOObjectConformsTo(services[0], "IOService"));
  EXPECT_FALSE(IOObjectConformsTo(services[0], "IOUSBInterface"));
  io_name_t className;
  ASSERT_EQ(IOObjectGetClass(services[0], className), kIOReturnSuccess);
  EXPECT_STREQ(className, "IOUSBHostDevice");

  // The matching call consumes the dictionary, so product is not released here. The added
  // idProduct leaves only the second device.
  CFMutableDictionaryRef product =
      withNumber(IOServiceMatching("IOUSBDevice"), CFSTR("idProduct"), 0x0202);
  ASSERT_EQ(IOServiceGetMatchingServices(kIOMasterPortDefault, product, &iterator),
            kIOReturnSuccess);
  std::vector<io_service_t> one = drain(iterator);
  IOObjectRelease(iterator);
  ASSERT_EQ(one.size(), 1u);
  // services[1] is still held, so the second lookup returns the same name for the same object.
  // That is why plain equality holds as well as IOObjectIsEqualTo.
  EXPECT_TRUE(IOObjectIsEqualTo(one[0], services[1]));
  EXPECT_EQ(one[0], services[1]);

  releaseAll(one);
  releaseAll(services);
  bus.unplug(first);
  bus.unplug(second);
}

// One row of the matching table. make is a function because the matching call consumes the
// dictionary, so each run has to build its own. locations lists the expected devices in
// publication order and is empty when nothing should match.
struct MatchingCase {
  const char* name;
  std::function<CFMutableDictionaryRef()> make;
  std::vector<int64_t> locations;
};
// Found by GoogleTest when it prints a parameter, so a failure shows the case's name instead of
// raw bytes.
void PrintTo(const MatchingCase& c, std::ostream* os) {
  *os << c.name;
}

// The CFType callbacks make the dictionary retain its keys and values, so a caller may release a
// value once it is stored.
CFMutableDictionaryRef emptyDictionary() {
  return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                   &kCFTypeDictionaryValueCallBacks);
}

class MatchingKeysTest : public testing::TestWithParam<MatchingCase> {};

// Runs each dictionary against the same two devices and identifies the matches by location, which
// is unique to each.
TEST_P(MatchingKeysTest, FindsThePublishedServicesTheKeysDescribe) {
  sim::UsbBus bus;
  IOUSBHostDevice* first = bus.plug(makeDevice(0x0101, 0x14100000));
  IOUSBHostDevice* second = bus.plug(makeDevice(0x0202, 0x14200000));
  io_iterator_t iterator = 0;
  ASSERT_EQ(IOServiceGetMatchingServices(kIOMasterPortDefault, GetParam().make(), &iterator),
            kIOReturnSuccess);
  std::vector<int64_t> locations;
  for (io_service_t service : drain(iterator)) {
    locations.push_back(numberProperty(service, "locationID"));
    IOObjectRelease(service);
  }
  IOObjectRelease(iterator);
  EXPECT_EQ(locations, GetParam().locations);
  bus.unplug(first);
  bus.unplug(second);
}

// The rows cover a class both devices satisfy, a class neither does, a name match, a nested
// property match and a product no device has. The name of each row becomes the suffix of its test,
// so it must be a valid identifier part.
INSTANTIATE_TEST_SUITE_P(
    Keys, MatchingKeysTest,
    testing::Values(
        MatchingCase{"HostFamilyClass",
                     [] { return IOServiceMatching("IOUSBHostDevice"); },
                     {0x14100000, 0x14200000}},
        MatchingCase{"OtherClass", [] { return IOServiceMatching("IOUSBInterface"); }, {}},
        MatchingCase{"NameMatch",
                     [] {
                       // Starts from an empty dictionary, so the name alone selects the services,
                       // without a provider class. Both devices have this name and idProduct
                       // narrows the result to the second.
                       CFMutableDictionaryRef matching = emptyDictionary();
                       CFDictionarySetValue(matching, CFSTR(kIONameMatchKey),
                                            CFSTR("IOUSBHostDevice"));
                       return withNumber(matching, CFSTR("idProduct"), 0x0202);
                     },
                     {0x14200000}},
        MatchingCase{"PropertyMatch",
                     [] {
                       CFMutableDictionaryRef matching = IOServiceMatching("IOUSBDevice");
                       // The properties sit in a dictionary of their own under
                       // kIOPropertyMatchKey. The outer dictionary retains it, so the local
                       // reference is released right after.
                       CFMutableDictionaryRef properties =
                           withNumber(emptyDictionary(), CFSTR("locationID"), 0x14100000);
                       CFDictionarySetValue(matching, CFSTR(kIOPropertyMatchKey), properties);
                       CFRelease(properties);
                       return matching;
                     },
                     {0x14100000}},
        MatchingCase{"VendorAndProduct",
                     [] {
                       // Both devices have the vendor but neither has product 0x0303. The empty
                       // result shows that every key must hold, not just one.
                       return withNumber(
                           withNumber(IOServiceMatching("IOUSBDevice"), CFSTR("idVendor"), kVendor),
                           CFSTR("idProduct"), 0x0303);
                     },
                     {}}),
    [](const testing::TestParamInfo<MatchingCase>& info) { return info.param.name; });

// Reads the same device three ways: one property, the whole property table, and a search that
// starts at its parent.
TEST(IORegistryEntry, PropertiesReadAsCFObjects) {
  sim::UsbBus bus;
  IOUSBHostDevice* device = bus.plug(makeDevice(0x0101, 0x14100000));
  io_iterator_t iterator = 0;
  ASSERT_EQ(IOServiceGetMatchingServices(kIOMasterPortDefault, vendorMatching(), &iterator),
            kIOReturnSuccess);
  io_service_t service = IOIteratorNext(iterator);
  IOObjectRelease(iterator);
  ASSERT_NE(service, 0u);

  EXPECT_EQ(numberProperty(service, "idVendor"), kVendor);
  // An absent key answers null, so there is nothing to release.
  CFTypeRef missing =
      IORegistryEntryCreateCFProperty(service, CFSTR("no such key"), kCFAllocatorDefault, 0);
  EXPECT_EQ(missing, nullptr);

  CFMutableDictionaryRef properties = nullptr;
  ASSERT_EQ(IORegistryEntryCreateCFProperties(service, &properties, kCFAllocatorDefault, 0),
            kIOReturnSuccess);
  // Values taken with CFDictionaryGetValue are borrowed from properties. They stay valid only
  // until it is released below, and none of them is released by itself.
  auto types =
      static_cast<CFDictionaryRef>(CFDictionaryGetValue(properties, CFSTR("IOCFPlugInTypes")));
  ASSERT_NE(types, nullptr);
  ASSERT_EQ(CFGetTypeID(types), CFDictionaryGetTypeID());
  auto bundle = static_cast<CFStringRef>(
      CFDictionaryGetValue(types, CFSTR("9DC7B780-9EC0-11D4-A54F-000A27052861")));
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(CFStringCompare(bundle, CFSTR("IOUSBFamily.kext/Contents/PlugIns/IOUSBLib.bundle"), 0),
            kCFCompareEqualTo);
  auto vendor = static_cast<CFNumberRef>(CFDictionaryGetValue(properties, CFSTR("idVendor")));
  SInt32 value = 0;
  ASSERT_NE(vendor, nullptr);
  CFNumberGetValue(vendor, kCFNumberSInt32Type, &value);
  EXPECT_EQ(value, kVendor);
  CFRelease(properties);

  // From the controller above, the search finds the device's property below.
  io_iterator_t parents = 0;
  ASSERT_EQ(IORegistryEntryGetParentIterator(service, kIOServicePlane, &parents), kIOReturnSuccess);
  io_registry_entry_t controller = IOIteratorNext(parents);
  // The device has exactly one parent in the service plane, so the iterator ends after the
  // controller.
  EXPECT_EQ(IOIteratorNext(parents), 0u);
  IOObjectRelease(parents);
  ASSERT_NE(controller, 0u);
  // The controller has no locationID of its own, so a plain read gives null. The recursive search
  // goes on to its children and finds the device's value. The same search without the recursive
  // option gives null again, which shows that the option makes the difference.
  EXPECT_EQ(IORegistryEntryCreateCFProperty(controller, CFSTR("locationID"), nullptr, 0), nullptr);
  CFTypeRef found =
      IORegistryEntrySearchCFProperty(controller, kIOServicePlane, CFSTR("locationID"),
                                      kCFAllocatorDefault, kIORegistryIterateRecursively);
  ASSERT_NE(found, nullptr);
  CFNumberGetValue(static_cast<CFNumberRef>(found), kCFNumberSInt32Type, &value);
  EXPECT_EQ(static_cast<uint32_t>(value), 0x14100000u);
  CFRelease(found);
  EXPECT_EQ(IORegistryEntrySearchCFProperty(controller, kIOServicePlane, CFSTR("locationID"),
                                            kCFAllocatorDefault, 0),
            nullptr);

  IOObjectRelease(controller);
  IOObjectRelease(service);
  bus.unplug(device);
}

// What the notification callbacks saw, on which thread and at what time.
struct Observed {
  // Guards events and threads, which callbacks fill on the notification thread while the test may
  // be reading.
  std::mutex mutex;
  std::vector<std::string> events;
  std::vector<std::thread::id> threads;
  IONotificationPortRef port = nullptr;
  // Stays 0 until the first matched service gets its interest notification; logServices tests it
  // so that only one is made, and TearDown releases it.
  io_object_t interest = 0;

  void add(const std::string& event) {
    std::lock_guard lock(mutex);
    // Appends the virtual milliseconds since the clock's start. At 10,000,000 ns past it the
    // division gives 10, so the entry reads "matched 0202 @10". Parts of a millisecond are cut
    // off.
    events.push_back(event + " @" +
                     std::to_string((mach_absolute_time() - clk::kVirtualStart) / kMs));
    threads.push_back(std::this_thread::get_id());
  }
  std::vector<std::string> taken() {
    std::lock_guard lock(mutex);
    return events;
  }
};

// Logs the message type and the product in fixed-width hex, so product 0x202 reads "0202". The
// service name belongs to the notification and is not released here.
void interestCallback(void* refcon, io_service_t service, uint32_t messageType, void*) {
  auto* observed = static_cast<Observed*>(refcon);
  char text[64];
  std::snprintf(text, sizeof text, "message 0x%08x %04llx", messageType,
                static_cast<long long>(numberProperty(service, "idProduct")));
  observed->add(text);
}

// Logs each service of the iterator as "<event> <product>"; a matched one
// also gets an interest notification, the first time.
void logServices(Observed* observed, const char* event, io_iterator_t iterator) {
  // Runs until the iterator answers 0. Both callbacks rely on this, because it arms their
  // notification for the next device.
  while (io_service_t service = IOIteratorNext(iterator)) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %04llx", event,
                  static_cast<long long>(numberProperty(service, "idProduct")));
    observed->add(text);
    if (std::strcmp(event, "matched") == 0 && !observed->interest) {
      EXPECT_EQ(IOServiceAddInterestNotification(observed->port, service, kIOGeneralInterest,
                                                 interestCallback, observed, &observed->interest),
                kIOReturnSuccess);
    }
    // Drops only the iterator's reference; an interest notification made above keeps its own on
    // the service.
    IOObjectRelease(service);
  }
}

void matchedCallback(void* refcon, io_iterator_t iterator) {
  logServices(static_cast<Observed*>(refcon), "matched", iterator);
}

void terminatedCallback(void* refcon, io_iterator_t iterator) {
  logServices(static_cast<Observed*>(refcon), "terminated", iterator);
}

// A thread whose run loop holds the notification port's source.
class NotificationThread {
 public:
  // The source is borrowed from the port and not retained, so stop must be called before the port
  // is destroyed.
  explicit NotificationThread(CFRunLoopSourceRef source) : source_(source) {}

  // Returns only after the new thread has added the source and handed over its run loop, so loop_
  // and id_ are set once start is done. The thread then runs the loop again after each handled
  // source until stopped_ is set.
  void start() {
    std::promise<CFRunLoopRef> ready;
    thread_ = std::thread([&] {
      CFRunLoopAddSource(CFRunLoopGetCurrent(), source_, kCFRunLoopDefaultMode);
      // Retained so that stop can still use the run loop whatever the thread does; the matching
      // release follows the join.
      ready.set_value(
          static_cast<CFRunLoopRef>(const_cast<void*>(CFRetain(CFRunLoopGetCurrent()))));
      while (!stopped_) CFRunLoopRunInMode(kCFRunLoopDefaultMode, 60.0, true);
      CFRunLoopRemoveSource(CFRunLoopGetCurrent(), source_, kCFRunLoopDefaultMode);
    });
    loop_ = ready.get_future().get();
    id_ = thread_.get_id();
  }

  void stop() {
    // Set before the loop is stopped and woken, so the thread sees it when the run returns and
    // leaves instead of starting another run.
    stopped_ = true;
    CFRunLoopStop(loop_);
    CFRunLoopWakeUp(loop_);
    thread_.join();
    CFRelease(loop_);
  }

  std::thread::id id() const { return id_; }

 private:
  CFRunLoopSourceRef source_;
  // A copy, because a joined std::thread no longer reports its id and the test compares it after
  // stop.
  std::thread::id id_;
  std::atomic<bool> stopped_{false};
  std::thread thread_;
  CFRunLoopRef loop_ = nullptr;
};

// Gives each test a bus, a port and virtual time. Events happen at exact times because the clock
// moves only when a test advances it.
class NotificationTest : public testing::Test {
 protected:
  void SetUp() override {
    // Switched on before the port is created, so that the port's waits use virtual time from the
    // start; TearDown goes back to real time last.
    clk::useVirtualClock();
    observed_.port = IONotificationPortCreate(kIOMasterPortDefault);
    ASSERT_NE(observed_.port, nullptr);
  }
  void TearDown() override {
    if (observed_.interest) IOObjectRelease(observed_.interest);
    IONotificationPortDestroy(observed_.port);
    clk::useRealClock();
  }

  // Registers with observed_ as the callback's context. The returned iterator belongs to the test,
  // and it must be drained before the callback can run.
  io_iterator_t add(const char* type, IOServiceMatchingCallback callback) {
    io_iterator_t iterator = 0;
    EXPECT_EQ(IOServiceAddMatchingNotification(observed_.port, type, vendorMatching(), callback,
                                               &observed_, &iterator),
              kIOReturnSuccess);
    return iterator;
  }

  sim::UsbBus bus_;
  Observed observed_;
};

// A device already there is in the first iterator; one plugged 10 ms later
// and unplugged 10 ms after that reaches the callbacks on the notification
// thread at those virtual times, its interest notification before its
// terminate notification.
TEST_F(NotificationTest, FirstMatchAndTerminateArriveOnTheSourcesRunLoopOnVirtualTime) {
  IOUSBHostDevice* present = bus_.plug(makeDevice(0x0101, 0x14100000));
  io_iterator_t matched = add(kIOFirstMatchNotification, matchedCallback);
  io_iterator_t terminated = add(kIOTerminatedNotification, terminatedCallback);
  // Drained here and not by the callback, so the device already present leaves no "matched 0101"
  // event and gets no interest notification.
  std::vector<io_service_t> already = drain(matched);
  ASSERT_EQ(already.size(), 1u);
  EXPECT_EQ(numberProperty(already[0], "idProduct"), 0x0101);
  releaseAll(already);
  // Nothing has terminated yet, but reading the empty iterator is what arms this notification.
  // Without it the unplug below would send no message.
  EXPECT_TRUE(drain(terminated).empty());

  // Counts the waiters present before the two threads start. The observer's run loop adds one and
  // the plugger's first sleep another, and the clock moves only when both are waiting. Advanced
  // earlier, the plugger would begin its sleep at a later time and the expected stamps would
  // shift.
  const size_t parked = clk::pendingWaiters();
  NotificationThread observer(IONotificationPortGetRunLoopSource(observed_.port));
  observer.start();
  ASSERT_TRUE(clk::waitForWaiters(parked + 1));
  // Plugs at 10 ms, unplugs at 20 ms and ends at 30 ms, so the single advance of 40 ms covers all
  // three sleeps.
  std::thread plugger([&] {
    clk::sleepFor(10 * kMs);
    IOUSBHostDevice* later = bus_.plug(makeDevice(0x0202, 0x14200000));
    clk::sleepFor(10 * kMs);
    bus_.unplug(later);
    clk::sleepFor(10 * kMs);
  });
  ASSERT_TRUE(clk::waitForWaiters(parked + 2));
  clk::advance(40 * kMs);
  plugger.join();
  observer.stop();

  // The matched callback at 10 ms adds the interest notification, so the unplug at 20 ms gives two
  // events: first the interest message, then the terminate notification.
  EXPECT_EQ(observed_.taken(),
            (std::vector<std::string>{"matched 0202 @10", "message 0xe0000010 0202 @20",
                                      "terminated 0202 @20"}));
  // Read without the mutex, since the observer thread has been joined and adds nothing more.
  for (std::thread::id thread : observed_.threads) EXPECT_EQ(thread, observer.id());
  IOObjectRelease(matched);
  IOObjectRelease(terminated);
  bus_.unplug(present);
}

// Until its iterator has been drained a notification sends nothing; the
// services wait in it.
TEST_F(NotificationTest, AnUndrainedIteratorIsNotArmed) {
  io_iterator_t matched = add(kIOFirstMatchNotification, matchedCallback);
  IOUSBHostDevice* first = bus_.plug(makeDevice(0x0101, 0x14100000));
  // The source runs on the test's own thread here. A run of 0 seconds handles what is ready and
  // returns without waiting, so no second thread is needed.
  CFRunLoopAddSource(CFRunLoopGetCurrent(), IONotificationPortGetRunLoopSource(observed_.port),
                     kCFRunLoopDefaultMode);
  CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
  EXPECT_TRUE(observed_.taken().empty());
  // Hands over the device that was waiting and, by reaching the end, arms the notification for the
  // two plugged next.
  std::vector<io_service_t> waiting = drain(matched);
  ASSERT_EQ(waiting.size(), 1u);
  releaseAll(waiting);

  IOUSBHostDevice* second = bus_.plug(makeDevice(0x0202, 0x14200000));
  IOUSBHostDevice* third = bus_.plug(makeDevice(0x0303, 0x14300000));
  CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
  // The second device finds the notification armed and sends the one message; the third only
  // queues. The single callback then drains both, in order. The clock was never advanced, so both
  // stamps are 0.
  EXPECT_EQ(observed_.taken(), (std::vector<std::string>{"matched 0202 @0", "matched 0303 @0"}));
  // Removed before the unplugs, so the interest message for the second device does not reach a
  // callback on this thread.
  CFRunLoopRemoveSource(CFRunLoopGetCurrent(), IONotificationPortGetRunLoopSource(observed_.port),
                        kCFRunLoopDefaultMode);
  for (IOUSBHostDevice* device : {first, second, third}) bus_.unplug(device);
  IOObjectRelease(matched);
}

// Released notifications and a destroyed port deliver nothing more.
TEST_F(NotificationTest, ReleasedNotificationDeliversNothing) {
  io_iterator_t matched = add(kIOFirstMatchNotification, matchedCallback);
  // Drained first, so the notification is armed. The silence checked below then comes from the
  // release and not from an unread iterator.
  EXPECT_TRUE(drain(matched).empty());
  EXPECT_EQ(IOObjectRelease(matched), kIOReturnSuccess);
  // The last reference is gone, so the name no longer leads to an object and the read answers 0.
  EXPECT_EQ(IOIteratorNext(matched), 0u);
  IOUSBHostDevice* device = bus_.plug(makeDevice(0x0101, 0x14100000));
  CFRunLoopAddSource(CFRunLoopGetCurrent(), IONotificationPortGetRunLoopSource(observed_.port),
                     kCFRunLoopDefaultMode);
  CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
  CFRunLoopRemoveSource(CFRunLoopGetCurrent(), IONotificationPortGetRunLoopSource(observed_.port),
                        kCFRunLoopDefaultMode);
  EXPECT_TRUE(observed_.taken().empty());
  bus_.unplug(device);
}

// Counts services, not calls, into the int behind refcon. The test also calls it directly to drain
// the first iterator.
void countCallback(void* refcon, io_iterator_t iterator) {
  while (io_service_t service = IOIteratorNext(iterator)) {
    ++*static_cast<int*>(refcon);
    IOObjectRelease(service);
  }
}

class MatchingTypeTest : public testing::TestWithParam<const char*> {};

// Every publication and matching type hands over a device there already,
// consumes its dictionary, and calls back once for a device plugged later.
TEST_P(MatchingTypeTest, SeesPresentAndLaterDevices) {
  sim::UsbBus bus;
  IOUSBHostDevice* present = bus.plug(makeDevice(0x0101, 0x14100000));
  IONotificationPortRef port = IONotificationPortCreate(kIOMasterPortDefault);
  CFDictionaryRef matching = vendorMatching();
  // An extra reference, so that the dictionary outlives the call that consumes one. The count goes
  // from 2 to 1, and the check below would read 2 if the call had kept its hands off.
  CFRetain(matching);
  int seen = 0;
  io_iterator_t iterator = 0;
  ASSERT_EQ(
      IOServiceAddMatchingNotification(port, GetParam(), matching, countCallback, &seen, &iterator),
      kIOReturnSuccess);
  EXPECT_EQ(CFGetRetainCount(matching), 1);
  CFRelease(matching);
  // Counts the device already present and arms the notification for the later one.
  countCallback(&seen, iterator);
  EXPECT_EQ(seen, 1);

  IOUSBHostDevice* later = bus.plug(makeDevice(0x0202, 0x14200000));
  CFRunLoopAddSource(CFRunLoopGetCurrent(), IONotificationPortGetRunLoopSource(port),
                     kCFRunLoopDefaultMode);
  CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
  // The second run picks up a message left after the first. A device handed over twice would raise
  // seen to 3.
  CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
  CFRunLoopRemoveSource(CFRunLoopGetCurrent(), IONotificationPortGetRunLoopSource(port),
                        kCFRunLoopDefaultMode);
  EXPECT_EQ(seen, 2);
  IOObjectRelease(iterator);
  IONotificationPortDestroy(port);
  bus.unplug(present);
  bus.unplug(later);
}

INSTANTIATE_TEST_SUITE_P(Types, MatchingTypeTest,
                         testing::Values(kIOFirstPublishNotification, kIOPublishNotification,
                                         kIOFirstMatchNotification, kIOMatchedNotification),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // Cuts the common prefix from the type's string, so "IOServicePublish"
                           // names its test "Publish".
                           return std::string(info.param).substr(std::strlen("IOService"));
                         });

// The dictionary is consumed on failure too, so a caller must not release it again after an error.
// The iterator stays 0, leaving nothing to release, and the null refcon is never used because no
// notification exists.
TEST(IOServiceAddMatchingNotification, RefusesAnUnknownTypeAndConsumesTheDictionary) {
  IONotificationPortRef port = IONotificationPortCreate(kIOMasterPortDefault);
  io_iterator_t iterator = 0;
  CFDictionaryRef matching = vendorMatching();
  CFRetain(matching);
  EXPECT_EQ(IOServiceAddMatchingNotification(port, "IOServiceSometimes", matching, matchedCallback,
                                             nullptr, &iterator),
            kIOReturnBadArgument);
  EXPECT_EQ(CFGetRetainCount(matching), 1);
  CFRelease(matching);
  EXPECT_EQ(iterator, 0u);
  IONotificationPortDestroy(port);
}

}  // namespace
