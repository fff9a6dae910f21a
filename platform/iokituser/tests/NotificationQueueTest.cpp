// Notifications delivered on a serial dispatch queue instead of a run loop.

#include <IOKit/IOKitLib.h>
#include <PlatformClock/PlatformClock.h>
#include <dispatch/dispatch.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "UsbTestDevices.h"

namespace {

using usb_test::makeDevice;
using usb_test::vendorMatching;

// Shared between the test and the callback under lock. threads gets one entry per callback call,
// while services counts devices, so the two can differ.
struct Seen {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::thread::id> threads;
  int services = 0;
};

void matched(void* raw, io_iterator_t iterator) {
  auto* seen = static_cast<Seen*>(raw);
  std::lock_guard guard(seen->lock);
  seen->threads.push_back(std::this_thread::get_id());
  // Reading until 0 is what arms the notification again; stopping earlier would silence later
  // devices.
  while (io_service_t service = IOIteratorNext(iterator)) {
    ++seen->services;
    IOObjectRelease(service);
  }
  platform::clock::notifyAll(seen->changed);
}

std::thread::id queueThread(dispatch_queue_t queue) {
  std::thread::id id;
  // The call is synchronous, so id is written before it returns and may live on this stack.
  dispatch_sync_f(queue, &id, [](void* raw) {
    *static_cast<std::thread::id*>(raw) = std::this_thread::get_id();
  });
  return id;
}

TEST(IONotificationPortSetDispatchQueue, NotificationsRunOnTheQueue) {
  sim::UsbBus bus;
  dispatch_queue_t queue = dispatch_queue_create("notifications", DISPATCH_QUEUE_SERIAL);
  IONotificationPortRef port = IONotificationPortCreate(kIOMasterPortDefault);
  IONotificationPortSetDispatchQueue(port, queue);
  IONotificationPortSetDispatchQueue(port, nullptr);  // changes nothing
  Seen seen;
  io_iterator_t iterator = 0;
  ASSERT_EQ(IOServiceAddMatchingNotification(port, kIOFirstMatchNotification, vendorMatching(),
                                             matched, &seen, &iterator),
            kIOReturnSuccess);
  // Called directly to drain the empty iterator and arm it. This also records the test's own
  // thread as threads[0], which is why the check below starts at 1.
  matched(&seen, iterator);
  ASSERT_EQ(seen.services, 0);
  IOUSBHostDevice* device = bus.plug(makeDevice(0x0101, 0x14100000));
  IOUSBHostDevice* second = bus.plug(makeDevice(0x0202, 0x14200000));
  const std::thread::id onQueue = queueThread(queue);
  {
    std::unique_lock guard(seen.lock);
    // Waits for two services rather than two calls, since one callback may drain both devices. The
    // direct call and at least one on the queue make two thread entries.
    platform::clock::wait(guard, seen.changed, [&] { return seen.services == 2; });
    ASSERT_GE(seen.threads.size(), 2u);
    for (size_t i = 1; i < seen.threads.size(); ++i) EXPECT_EQ(seen.threads[i], onQueue);
  }
  IOObjectRelease(iterator);
  IONotificationPortDestroy(port);
  dispatch_release(queue);
  bus.unplug(device);
  bus.unplug(second);
}

}  // namespace
