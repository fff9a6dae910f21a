// Delivery on the notification thread: reports never wait for listeners,
// removal waits only for a call of the listener removed, and two patterns
// that hang when every callback runs under one lock on the reporting thread.

#include <PlatformClock/PlatformClock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Gate.h"
#include "PublishedDevice.h"

namespace {

// The one address used for most listeners here. A removal finds its listener by address, function
// and client data together, so all three must match those given when it was added.
constexpr AudioObjectPropertyAddress kRateAddress = {0x72617465, kAudioObjectPropertyScopeGlobal,
                                                     kAudioObjectPropertyElementMain};

// Reports a change straight to the registry, as a device would. It returns without waiting for
// listeners, so a test must drain before it checks what was heard.
void report(AudioObjectID id) {
  PublishedDevice::registry().propertiesChanged(id, std::span(&kRateAddress, 1));
}

// What listeners heard, in the order they were called, from any thread.
struct Log {
  // Guards the adds only. Tests read the lines and threads without it, so they must drain first,
  // when no listener is still adding.
  std::mutex lock;
  std::vector<std::string> lines;
  std::set<std::thread::id> threads;

  void add(const std::string& line) {
    std::lock_guard hold(lock);
    lines.push_back(line);
    threads.insert(std::this_thread::get_id());
  }
};

struct Named {
  Log* log;
  std::string name;

  static OSStatus listen(AudioObjectID, UInt32, const AudioObjectPropertyAddress*, void* data) {
    auto* self = static_cast<Named*>(data);
    self->log->add(self->name);
    return kAudioHardwareNoError;
  }
};

// Holds the notification thread inside a listener call. The gate never closes again once opened,
// so later calls pass straight through.
struct Stopper {
  Gate gate;
  static OSStatus listen(AudioObjectID, UInt32, const AudioObjectPropertyAddress*, void* data) {
    static_cast<Stopper*>(data)->gate.arriveAndWait();
    return kAudioHardwareNoError;
  }
};

// Tests that need a thread parked on the clock to be seen as parked.
class VirtualListenerDelivery : public ::testing::Test {
 protected:
  void SetUp() override { platform::clock::useVirtualClock(); }
  void TearDown() override { platform::clock::useRealClock(); }
};

TEST(ListenerDelivery, ListenersRunOnOneThreadThatIsNotTheReporters) {
  PublishedDevice first, second;
  Log log;
  Named a{&log, "a"}, b{&log, "b"};
  AudioObjectAddPropertyListener(first.id(), &kRateAddress, Named::listen, &a);
  AudioObjectAddPropertyListener(second.id(), &kRateAddress, Named::listen, &b);
  std::thread::id reporter;
  // Joined before the next report, so the order of the two reports is fixed and the log must read
  // "b", "a". The join also makes the reporter's id readable here.
  std::thread other([&] {
    reporter = std::this_thread::get_id();
    report(second.id());
  });
  other.join();
  report(first.id());
  drainNotifications();
  EXPECT_EQ(log.lines, (std::vector<std::string>{"b", "a"}));
  // Two devices and two reporting threads, yet a single thread made both calls, and it is neither
  // of the reporters.
  ASSERT_EQ(log.threads.size(), 1u);
  EXPECT_NE(*log.threads.begin(), std::this_thread::get_id());
  EXPECT_NE(*log.threads.begin(), reporter);
  AudioObjectRemovePropertyListener(first.id(), &kRateAddress, Named::listen, &a);
  AudioObjectRemovePropertyListener(second.id(), &kRateAddress, Named::listen, &b);
}

TEST(ListenerDelivery, AListenerHearsOnlyChangesReportedAfterItWasAdded) {
  PublishedDevice device;
  Log log;
  Named late{&log, "late"};
  Stopper stopper;
  AudioObjectAddPropertyListener(device.id(), &kRateAddress, Stopper::listen, &stopper);
  report(device.id());
  // Without this wait the second listener could be added before delivery began, and the test would
  // not show that a report under way passes it by.
  stopper.gate.awaitArrivals(1);
  // The report is still being delivered when the second listener comes.
  AudioObjectAddPropertyListener(device.id(), &kRateAddress, Named::listen, &late);
  stopper.gate.open();
  drainNotifications();
  EXPECT_TRUE(log.lines.empty());
  // The stopper's gate is open by now, so this report goes through to the late listener.
  report(device.id());
  drainNotifications();
  EXPECT_EQ(log.lines, std::vector<std::string>{"late"});
  AudioObjectRemovePropertyListener(device.id(), &kRateAddress, Stopper::listen, &stopper);
  AudioObjectRemovePropertyListener(device.id(), &kRateAddress, Named::listen, &late);
}

// A client removes a listener while holding its own lock; meanwhile another
// of its listeners is called and takes that lock.
struct Client {
  std::mutex lock;
  Gate entered;

  static OSStatus listen(AudioObjectID, UInt32, const AudioObjectPropertyAddress*, void* data) {
    auto* self = static_cast<Client*>(data);
    // Comes before the lock is taken, so the test learns that the call has begun while it still
    // holds that lock itself.
    self->entered.arrive();
    std::lock_guard hold(self->lock);
    return kAudioHardwareNoError;
  }
};

TEST(ListenerDelivery, RemovingUnderAClientLockDoesNotWaitForAListenerTakingThatLock) {
  PublishedDevice device;
  Client client;
  Log log;
  Named other{&log, "other"};
  AudioObjectAddPropertyListener(device.id(), &kRateAddress, Client::listen, &client);
  AudioObjectAddPropertyListener(device.id(), &kRateAddress, Named::listen, &other);
  {
    // While this is held, the client's listener blocks the notification thread. If the removal
    // waited for the whole report and not just for its own listener, each thread would wait for
    // the other for good.
    std::lock_guard hold(client.lock);
    report(device.id());
    client.entered.awaitArrivals(1);
    EXPECT_EQ(AudioObjectRemovePropertyListener(device.id(), &kRateAddress, Named::listen, &other),
              kAudioHardwareNoError);
  }
  // Outside the block above, since a drain under the client's lock would wait for a listener that
  // needs that lock.
  drainNotifications();
  // Removed before its turn came in the report being delivered.
  EXPECT_TRUE(log.lines.empty());
  AudioObjectRemovePropertyListener(device.id(), &kRateAddress, Client::listen, &client);
}

// A listener of one device waits until another device's change has been
// reported, and a device has come and gone, from another thread.
struct Waiter {
  Gate reported;
  Log* log;

  // Keeps the notification thread busy until the other thread has made its report, so that report
  // must succeed without any help from this thread.
  static OSStatus listen(AudioObjectID, UInt32, const AudioObjectPropertyAddress*, void* data) {
    auto* self = static_cast<Waiter*>(data);
    self->reported.awaitArrivals(1);
    self->log->add("first waited");
    return kAudioHardwareNoError;
  }
};

TEST(ListenerDelivery, AListenerWaitingForAnotherDevicesReportDoesNotHang) {
  PublishedDevice first, second;
  Log log;
  Waiter waiter{{}, &log};
  Named heard{&log, "second heard"};
  AudioObjectAddPropertyListener(first.id(), &kRateAddress, Waiter::listen, &waiter);
  AudioObjectAddPropertyListener(second.id(), &kRateAddress, Named::listen, &heard);
  report(first.id());
  // Everything in here runs while the first listener blocks delivery. Reporting, publishing and
  // unpublishing must all return, or the arrival that frees the listener never comes.
  std::thread reporter([&] {
    report(second.id());
    { PublishedDevice passing; }
    waiter.reported.arrive();
  });
  reporter.join();
  drainNotifications();
  // The second device's report waited behind the first, so it is heard only after the waiting
  // listener has returned.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"first waited", "second heard"}));
  AudioObjectRemovePropertyListener(first.id(), &kRateAddress, Waiter::listen, &waiter);
  AudioObjectRemovePropertyListener(second.id(), &kRateAddress, Named::listen, &heard);
}

TEST_F(VirtualListenerDelivery, RemovalWaitsForACallOfThatListenerInProgress) {
  PublishedDevice device;
  Stopper stopper;
  AudioObjectAddPropertyListener(device.id(), &kRateAddress, Stopper::listen, &stopper);
  report(device.id());
  stopper.gate.awaitArrivals(1);
  std::atomic<bool> removed{false};
  std::thread remover([&] {
    EXPECT_EQ(
        AudioObjectRemovePropertyListener(device.id(), &kRateAddress, Stopper::listen, &stopper),
        kAudioHardwareNoError);
    removed = true;
  });
  // Shows that the remover is parked inside the removal, so the flag checked next is unset because
  // the removal waits, not because the thread has yet to run.
  ASSERT_TRUE(platform::clock::waitForThread(remover.get_id()));
  EXPECT_FALSE(removed.load());
  // Opened before the join, since the removal cannot return while the listener is held.
  stopper.gate.open();
  remover.join();
  EXPECT_TRUE(removed.load());
  drainNotifications();
}

TEST_F(VirtualListenerDelivery, RemovalAfterUnpublishStillWaitsForTheCallInProgress) {
  // Held by pointer so that the device can be unpublished in the middle of the test; its id is
  // kept apart because the removal still needs it afterwards.
  auto device = std::make_unique<PublishedDevice>();
  const AudioObjectID id = device->id();
  Stopper stopper;
  AudioObjectAddPropertyListener(id, &kRateAddress, Stopper::listen, &stopper);
  report(id);
  stopper.gate.awaitArrivals(1);
  // Unpublishing does not wait for the listener.
  device.reset();
  std::atomic<bool> removed{false};
  std::thread remover([&] {
    // The device is gone, so the status is an error, but the call still waits. Either way, once a
    // removal returns, the listener is no longer using its client data.
    EXPECT_EQ(AudioObjectRemovePropertyListener(id, &kRateAddress, Stopper::listen, &stopper),
              kAudioHardwareBadObjectError);
    removed = true;
  });
  ASSERT_TRUE(platform::clock::waitForThread(remover.get_id()));
  EXPECT_FALSE(removed.load());
  stopper.gate.open();
  remover.join();
  drainNotifications();
}

// Removes itself, then drains: neither may wait on the notification thread.
struct SelfRemover {
  AudioObjectID device;
  int calls = 0;

  static OSStatus listen(AudioObjectID, UInt32, const AudioObjectPropertyAddress*, void* data) {
    auto* self = static_cast<SelfRemover*>(data);
    ++self->calls;
    // Made from inside the call being removed. Waiting for that call to end would block the
    // notification thread on itself, and so would the drain after it.
    AudioObjectRemovePropertyListener(self->device, &kRateAddress, SelfRemover::listen, self);
    drainNotifications();
    return kAudioHardwareNoError;
  }
};

TEST(ListenerDelivery, OnTheNotificationThreadRemovalAndDrainDoNotWait) {
  PublishedDevice device;
  SelfRemover remover{device.id()};
  AudioObjectAddPropertyListener(device.id(), &kRateAddress, SelfRemover::listen, &remover);
  report(device.id());
  // Whether this report is made before or after the listener has removed itself, it finds no
  // listener, so the count stays at 1.
  report(device.id());
  drainNotifications();
  EXPECT_EQ(remover.calls, 1);
}

TEST(ListenerDelivery, NullProviderIsRefused) {
  const std::vector<AudioObjectID> before = PublishedDevice::registry().devices();
  // The refusal shows as the unknown object id, and the device list is the same as before.
  EXPECT_EQ(PublishedDevice::registry().publishDevice(nullptr), AudioObjectID(kAudioObjectUnknown));
  EXPECT_EQ(PublishedDevice::registry().devices(), before);
}

OSStatus ignore(AudioObjectID, UInt32, const AudioObjectPropertyAddress*, void*) {
  return kAudioHardwareNoError;
}

TEST(ListenerDelivery, TestsCanMakeAddingAListenerFail) {
  PublishedDevice device, other;
  auto& registry = PublishedDevice::registry();
  const AudioObjectPropertyAddress gone = {kAudioDevicePropertyDeviceIsRunningSomewhere,
                                           kAudioObjectPropertyScopeGlobal,
                                           kAudioObjectPropertyElementMain};
  const AudioObjectPropertyAddress changed = {kAudioDevicePropertyDeviceHasChanged,
                                              kAudioObjectPropertyScopeGlobal,
                                              kAudioObjectPropertyElementMain};
  // The refusal covers one selector on one device: the same device still takes a listener for
  // another selector, and the other device takes one for this selector.
  registry.refuseListeners(device.id(), kAudioDevicePropertyDeviceIsRunningSomewhere,
                           kAudioHardwareIllegalOperationError);
  EXPECT_EQ(AudioObjectAddPropertyListener(device.id(), &gone, ignore, nullptr),
            kAudioHardwareIllegalOperationError);
  EXPECT_EQ(AudioObjectAddPropertyListener(device.id(), &changed, ignore, nullptr),
            kAudioHardwareNoError);
  EXPECT_EQ(AudioObjectAddPropertyListener(other.id(), &gone, ignore, nullptr),
            kAudioHardwareNoError);
  // Nothing was added by the refused call.
  EXPECT_EQ(AudioObjectRemovePropertyListener(device.id(), &gone, ignore, nullptr),
            kAudioHardwareUnknownPropertyError);

  // The wildcard makes the refusal cover selectors that were not named, as the rate address shows,
  // and the caller gets the status given here.
  registry.refuseListeners(device.id(), kAudioObjectPropertySelectorWildcard,
                           kAudioHardwareUnsupportedOperationError);
  EXPECT_EQ(AudioObjectAddPropertyListener(device.id(), &kRateAddress, ignore, nullptr),
            kAudioHardwareUnsupportedOperationError);
  // Giving no error as the status lifts a refusal. Both are lifted before the address refused at
  // first is tried again, which then succeeds.
  registry.refuseListeners(device.id(), kAudioObjectPropertySelectorWildcard,
                           kAudioHardwareNoError);
  registry.refuseListeners(device.id(), kAudioDevicePropertyDeviceIsRunningSomewhere,
                           kAudioHardwareNoError);
  EXPECT_EQ(AudioObjectAddPropertyListener(device.id(), &gone, ignore, nullptr),
            kAudioHardwareNoError);

  AudioObjectRemovePropertyListener(device.id(), &gone, ignore, nullptr);
  AudioObjectRemovePropertyListener(device.id(), &changed, ignore, nullptr);
  AudioObjectRemovePropertyListener(other.id(), &gone, ignore, nullptr);
}

}  // namespace
