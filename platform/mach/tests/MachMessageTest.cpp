/*
 * Checks messages on their way from mach_msg through a port's queue to receiveMessage. The fixture
 * gives each test a fresh port with one send reference, which the COPY_SEND messages need, and
 * destroys it afterwards. Tests build a small fixed message, send it and read it back either whole
 * or, through drain, as its value alone. Every refusal is matched against its exact code, and
 * several tests drain the port at the end to show that nothing was lost or added.
 */
#include <PlatformMach/PortReceiver.h>
#include <gtest/gtest.h>
#include <mach/mach.h>

#include <cstddef>
#include <cstring>
#include <thread>
#include <vector>

namespace mach = platform::mach;

namespace {

// The layout of the kernel driver's notification as the receiver sees it.
struct Notification {
  mach_msg_header_t header;
  uint32_t type;
  uint32_t value;
};
// With a 24-byte header and two 4-byte words the struct takes 32 bytes, so received bytes can be
// copied straight into it.
static_assert(sizeof(mach_msg_header_t) == 24);
static_assert(offsetof(Notification, type) == 24 && offsetof(Notification, value) == 28);

Notification notification(mach_port_t to, uint32_t type, uint32_t value) {
  // Zeroed first, so fields not set below, such as the local port, are 0.
  Notification message{};
  message.header.msgh_bits = MACH_MSGH_BITS(MACH_MSG_TYPE_COPY_SEND, 0);
  message.header.msgh_size = sizeof message;
  message.header.msgh_remote_port = to;
  message.header.msgh_id = int32_t(type);
  message.type = type;
  message.value = value;
  return message;
}

mach_msg_return_t send(mach_msg_header_t* header, mach_msg_size_t size) {
  return mach_msg(header, MACH_SEND_MSG, size, 0, MACH_PORT_NULL, MACH_MSG_TIMEOUT_NONE,
                  MACH_PORT_NULL);
}

// Takes the message by value, so the caller's copy stays unchanged whatever mach_msg does with the
// header it is given.
mach_msg_return_t send(Notification message) {
  return send(&message.header, sizeof message);
}

class MachMessage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mach_port_allocate(mach_task_self(), MACH_PORT_RIGHT_RECEIVE, &port), KERN_SUCCESS);
    ASSERT_EQ(mach_port_insert_right(mach_task_self(), port, port, MACH_MSG_TYPE_MAKE_SEND),
              KERN_SUCCESS);
  }
  // The result is not checked, because a test may already have destroyed the port itself.
  void TearDown() override { mach_port_destroy(mach_task_self(), port); }

  // The values of the messages queued on the port, oldest first; empties it.
  std::vector<uint32_t> drain() {
    std::vector<uint32_t> values;
    std::vector<uint8_t> message;
    size_t remaining = 0;
    // Stops at the first failure of any kind, so a port that no longer exists gives an empty list
    // just as an empty queue does.
    while (mach::receiveMessage(port, message, remaining) == MACH_MSG_SUCCESS) {
      EXPECT_EQ(message.size(), sizeof(Notification));
      Notification received;
      std::memcpy(&received, message.data(), sizeof received);
      values.push_back(received.value);
    }
    return values;
  }

  mach_port_t port = MACH_PORT_NULL;
};

TEST_F(MachMessage, ReceiverSeesTheMessageInOrderWithItsPortsTurned) {
  // No such port is allocated here: sending only moves the reply name to the other header field
  // and does not look it up.
  const mach_port_t reply = 0x5A5A;
  for (uint32_t value : {1u, 2u, 3u}) {
    Notification message = notification(port, 1, value);
    message.header.msgh_local_port = reply;
    ASSERT_EQ(send(message), MACH_MSG_SUCCESS);
  }
  std::vector<uint8_t> bytes;
  size_t remaining = 0;
  ASSERT_EQ(mach::receiveMessage(port, bytes, remaining), MACH_MSG_SUCCESS);
  // Three were sent and one has been taken, so the count leaves out the message just returned.
  EXPECT_EQ(remaining, 2u);
  ASSERT_EQ(bytes.size(), sizeof(Notification));
  Notification received;
  std::memcpy(&received, bytes.data(), sizeof received);
  EXPECT_EQ(received.header.msgh_size, sizeof(Notification));
  EXPECT_EQ(received.header.msgh_local_port, port);
  EXPECT_EQ(received.header.msgh_remote_port, reply);
  EXPECT_EQ(received.header.msgh_id, 1);
  EXPECT_EQ(received.type, 1u);
  EXPECT_EQ(received.value, 1u);
  EXPECT_EQ(drain(), (std::vector<uint32_t>{2, 3}));
  // An empty queue reports a timeout at once; the call does not wait for a message.
  EXPECT_EQ(mach::receiveMessage(port, bytes, remaining), MACH_RCV_TIMED_OUT);
}

// The size told to mach_msg and the one in the header are kept apart so that a case can make them
// disagree.
struct BadSend {
  const char* name;
  mach_msg_size_t size;        // what mach_msg is told
  mach_msg_size_t headerSize;  // msgh_size
  mach_msg_bits_t bits;
  int destination;  // 0 the port, 1 null, 2 never a port
  mach_msg_return_t result;
};

// Each refused send leaves the message already queued as it was.
TEST_F(MachMessage, MalformedOrMisdirectedSendsAreRefused) {
  constexpr mach_msg_size_t kSize = sizeof(Notification);
  constexpr mach_msg_bits_t kCopy = MACH_MSGH_BITS(MACH_MSG_TYPE_COPY_SEND, 0);
  constexpr mach_msg_size_t kMax = mach::kMaxMessageSize;
  // Each case passes the checks made before the one it is meant to fail, so the code it expects
  // can only come from that check. For example, 30 bytes do cover the header but are no multiple
  // of 4.
  const BadSend cases[] = {
      {"shorter than a header", 20, 20, kCopy, 0, MACH_SEND_MSG_TOO_SMALL},
      {"not a multiple of 4", kSize - 2, kSize - 2, kCopy, 0, MACH_SEND_MSG_TOO_SMALL},
      {"above the maximum", kMax + 4, kMax + 4, kCopy, 0, MACH_SEND_TOO_LARGE},
      {"header size differs", kSize, kSize + 8, kCopy, 0, MACH_SEND_INVALID_HEADER},
      {"no disposition", kSize, kSize, 0, 0, MACH_SEND_INVALID_HEADER},
      {"move of a send-once right", kSize, kSize, MACH_MSGH_BITS(MACH_MSG_TYPE_MOVE_SEND_ONCE, 0),
       0, MACH_SEND_INVALID_HEADER},
      {"null destination", kSize, kSize, kCopy, 1, MACH_SEND_INVALID_DEST},
      {"never a port", kSize, kSize, kCopy, 2, MACH_SEND_INVALID_DEST},
  };
  ASSERT_EQ(send(notification(port, 1, 7)), MACH_MSG_SUCCESS);
  // Larger than the longest size in the table, kMax + 4, so a send is never told of more bytes
  // than the buffer holds.
  std::vector<uint8_t> big(kMax + 8, 0);
  for (const BadSend& c : cases) {
    SCOPED_TRACE(c.name);
    Notification message = notification(port, 1, 99);
    message.header.msgh_size = c.headerSize;
    message.header.msgh_bits = c.bits;
    // Names are handed out in rising order, so port + 1000 lies ahead of the counter and belongs
    // to nothing yet.
    message.header.msgh_remote_port = c.destination == 0   ? port
                                      : c.destination == 1 ? MACH_PORT_NULL
                                                           : port + 1000;
    std::memcpy(big.data(), &message, sizeof message);
    EXPECT_EQ(send(reinterpret_cast<mach_msg_header_t*>(big.data()), c.size), c.result);
  }
  EXPECT_EQ(send(nullptr, kSize), MACH_SEND_INVALID_DATA);
  // Only the message queued beforehand comes back; a 99 here would mean that a refused send had
  // been queued.
  EXPECT_EQ(drain(), (std::vector<uint32_t>{7}));
}

TEST_F(MachMessage, LargestMessageArrivesWhole) {
  std::vector<uint8_t> bytes(mach::kMaxMessageSize);
  // Cut to a byte, i * 7 takes all 256 values before it repeats (byte 37 is 259 - 256 = 3), so
  // shifted or missing bytes would show.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
  Notification message = notification(port, 1, 0);
  message.header.msgh_size = mach::kMaxMessageSize;
  // The header replaces the first 24 bytes of the pattern. The comparison below starts after it,
  // because sending swaps the ports inside.
  std::memcpy(bytes.data(), &message.header, sizeof message.header);
  ASSERT_EQ(send(reinterpret_cast<mach_msg_header_t*>(bytes.data()), mach::kMaxMessageSize),
            MACH_MSG_SUCCESS);
  std::vector<uint8_t> received;
  size_t remaining = 0;
  ASSERT_EQ(mach::receiveMessage(port, received, remaining), MACH_MSG_SUCCESS);
  ASSERT_EQ(received.size(), bytes.size());
  EXPECT_EQ(std::memcmp(received.data() + sizeof(mach_msg_header_t),
                        bytes.data() + sizeof(mach_msg_header_t),
                        bytes.size() - sizeof(mach_msg_header_t)),
            0);
}

TEST_F(MachMessage, FullQueueRefusesFurtherSendsAndKeepsWhatItHolds) {
  // The values count up from 0, so that both the order and the number of messages can be checked
  // after the refusal.
  for (size_t i = 0; i < mach::kQueueLimit; ++i)
    ASSERT_EQ(send(notification(port, 1, uint32_t(i))), MACH_MSG_SUCCESS);
  // Had this message been queued after all, the drained list would be one too long.
  EXPECT_EQ(send(notification(port, 1, 0xFFFF)), MACH_SEND_NO_BUFFER);
  const std::vector<uint32_t> values = drain();
  ASSERT_EQ(values.size(), mach::kQueueLimit);
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], i);
  EXPECT_EQ(send(notification(port, 1, 1)), MACH_MSG_SUCCESS) << "room again";
}

TEST_F(MachMessage, ReceivingThroughMachMsgIsNotSupported) {
  mach_msg_header_t header{};
  EXPECT_EQ(mach_msg(&header, MACH_RCV_MSG, 0, sizeof header, port, 0, MACH_PORT_NULL),
            KERN_NOT_SUPPORTED);
  std::vector<uint8_t> message;
  size_t remaining = 0;
  // An unknown name gets a code of its own, distinct from the timeout of an empty queue.
  EXPECT_EQ(mach::receiveMessage(port + 1000, message, remaining), MACH_RCV_INVALID_NAME);
}

struct Arrivals {
  int count = 0;
  std::thread::id thread;
};

// Runs while the port space's lock is held, so it only records the call and makes no port call
// itself.
void countArrival(void* info) {
  auto* arrivals = static_cast<Arrivals*>(info);
  ++arrivals->count;
  arrivals->thread = std::this_thread::get_id();
}

TEST_F(MachMessage, ArrivalHandlerHearsOfEachMessageOnTheSendersThread) {
  Arrivals arrivals;
  ASSERT_EQ(send(notification(port, 1, 1)), MACH_MSG_SUCCESS);
  // Setting a handler while a message waits calls it from within this call, on the thread that
  // sets it.
  ASSERT_EQ(mach::setArrivalHandler(port, countArrival, &arrivals), KERN_SUCCESS);
  EXPECT_EQ(arrivals.count, 1) << "told at once of the message already waiting";

  // Written by the new thread and read here only after join, which puts the two in order without a
  // lock. The same holds for the arrivals.
  std::thread::id sender;
  std::thread([&] {
    sender = std::this_thread::get_id();
    send(notification(port, 1, 2));
    send(notification(port, 1, 3));
  }).join();
  EXPECT_EQ(arrivals.count, 3);
  EXPECT_EQ(arrivals.thread, sender);

  // The port keeps a pointer to the local arrivals, so the handler is taken off while that object
  // still exists. The next send then leaves the count at 3.
  ASSERT_EQ(mach::setArrivalHandler(port, nullptr, nullptr), KERN_SUCCESS);
  ASSERT_EQ(send(notification(port, 1, 4)), MACH_MSG_SUCCESS);
  EXPECT_EQ(arrivals.count, 3);
  // Being told of a message does not take it from the queue, so all four are still there.
  EXPECT_EQ(drain(), (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(mach::setArrivalHandler(port + 1000, countArrival, &arrivals), KERN_INVALID_NAME);
}

TEST_F(MachMessage, DestroyedPortDropsItsQueueAndRefusesSends) {
  ASSERT_EQ(send(notification(port, 1, 1)), MACH_MSG_SUCCESS);
  ASSERT_EQ(mach_port_destroy(mach_task_self(), port), KERN_SUCCESS);
  EXPECT_EQ(send(notification(port, 1, 2)), MACH_SEND_INVALID_DEST);
  std::vector<uint8_t> message;
  size_t remaining = 0;
  // The name went along with the queue, so this is an invalid name and not a timeout.
  EXPECT_EQ(mach::receiveMessage(port, message, remaining), MACH_RCV_INVALID_NAME);
}

}  // namespace
