// Serial queues: order, waiting for work, running inside the queue, and
// destruction from a work item.
#include <PlatformClock/PlatformClock.h>
#include <dispatch/dispatch.h>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace {

// Collects what the work items did: the values in the order they ran, and the thread that ran the
// latest one.
struct Record {
  std::mutex lock;
  std::vector<int> order;
  std::thread::id thread;
};

struct Item {
  Record* record;
  int value;
};

void append(void* raw) {
  auto* item = static_cast<Item*>(raw);
  std::lock_guard lock(item->record->lock);
  item->record->order.push_back(item->value);
  item->record->thread = std::this_thread::get_id();
}

class SerialQueueTest : public testing::Test {
 protected:
  void SetUp() override { platform::clock::useVirtualClock(); }
  void TearDown() override { platform::clock::useRealClock(); }
};

TEST_F(SerialQueueTest, Async_RunsInOrderOnOneOtherThread) {
  dispatch_queue_t queue = dispatch_queue_create("order", DISPATCH_QUEUE_SERIAL);
  Record record;
  std::vector<Item> items;
  for (int i = 0; i < 20; ++i) items.push_back({&record, i});
  // The queue holds the address of each element, so the vector is filled completely first; growing
  // it now could move the items.
  for (Item& item : items) dispatch_async_f(queue, &item, append);
  // This item queues behind the 20 others, so once the sync call returns all 21 have run and the
  // record can be read without its lock.
  Item last{&record, 20};
  dispatch_sync_f(queue, &last, append);
  std::vector<int> expected;
  for (int i = 0; i <= 20; ++i) expected.push_back(i);
  EXPECT_EQ(record.order, expected);
  EXPECT_NE(record.thread, std::this_thread::get_id());
  EXPECT_STREQ(dispatch_queue_get_label(queue), "order");
  dispatch_release(queue);
}

TEST_F(SerialQueueTest, SyncFromTheQueue_RunsAtOnce) {
  dispatch_queue_t queue = dispatch_queue_create(nullptr, DISPATCH_QUEUE_SERIAL);
  struct Nested {
    dispatch_queue_t queue;
    Record record;
    Item inner;
  } nested{queue, {}, {}};
  nested.inner = {&nested.record, 7};
  // The outer item runs on the queue's thread, so the inner sync must call append directly. Queued
  // instead, it would wait behind the very item that is waiting for it.
  dispatch_sync_f(queue, &nested, [](void* raw) {
    auto* outer = static_cast<Nested*>(raw);
    dispatch_sync_f(outer->queue, &outer->inner, append);
  });
  EXPECT_EQ(nested.record.order, std::vector<int>{7});
  EXPECT_STREQ(dispatch_queue_get_label(queue), "");
  dispatch_release(queue);
}

TEST_F(SerialQueueTest, LastRelease_RunsWhatWasQueuedFirst) {
  dispatch_queue_t queue = dispatch_queue_create("drain", DISPATCH_QUEUE_SERIAL);
  Record record;
  Item items[] = {{&record, 1}, {&record, 2}};
  dispatch_retain(queue);
  for (Item& item : items) dispatch_async_f(queue, &item, append);
  // Takes the count from 2 to 1, and the queue lives on. The second release deletes it and joins
  // its thread, so both items have run by the time the record is read.
  dispatch_release(queue);
  dispatch_release(queue);
  EXPECT_EQ(record.order, (std::vector<int>{1, 2}));
}

TEST_F(SerialQueueTest, ReleaseFromItsOwnWorkItem_Ends) {
  dispatch_queue_t queue = dispatch_queue_create("self", DISPATCH_QUEUE_SERIAL);
  dispatch_queue_t waiter = dispatch_queue_create("waiter", DISPATCH_QUEUE_SERIAL);
  Record record;
  Item after{&record, 1};
  // The queue is its own context: the item drops the only reference, and the destructor detaches
  // the thread it is running on.
  dispatch_async_f(queue, queue,
                   [](void* raw) { dispatch_release(static_cast<dispatch_queue_t>(raw)); });
  // Goes through a second queue because the first may already be deleted.
  dispatch_sync_f(waiter, &after, append);
  EXPECT_EQ(record.order, std::vector<int>{1});
  dispatch_release(waiter);
}

}  // namespace
