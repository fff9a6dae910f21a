// The user client from user space, as the audio server plug-in reaches it:
// connections, methods, shared memory and notifications through user-space
// IOKit, with the real device, engine and streams.
#include <IOKit/IOKitLib.h>
#include <PlatformClock/PlatformClock.h>
#include <PlatformKernel/FaultInjection.h>
#include <PlatformKernel/Tasks.h>
#include <PlatformMach/PortReceiver.h>
#include <VelmorDeviceIds.h>
#include <mach/mach.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <future>
#include <thread>

#include "KextHarness.h"
#include "USDStatusBlock.h"
#include "VelmorUSBAudioOutputStream3.h"
#include "sim/IsochronousEndpoints.h"

namespace clk = platform::clock;
namespace faults = platform::kernel::faults;
using kext_test::DriverTest;

namespace {

// The clock counts nanoseconds and a USB frame of the bus lasts one millisecond, so 400 frames are
// 400 * kMs.
constexpr UInt64 kMs = 1'000'000;

// A receive right with a send right, as the plug-in's notification port.
class UserPort {
 public:
  // The send right is made from the receive right under the same name, so port() serves both for
  // handing to the driver and for reading in take().
  UserPort() {
    mach_port_allocate(mach_task_self(), MACH_PORT_RIGHT_RECEIVE, &port_);
    mach_port_insert_right(mach_task_self(), port_, port_, MACH_MSG_TYPE_MAKE_SEND);
  }
  ~UserPort() { destroy(); }
  // Clearing the name makes a second call do nothing: a test may destroy the port early and the
  // destructor still runs. Without it the destructor would destroy a stale name, which the task
  // may have given to another port by then.
  void destroy() {
    if (port_ != MACH_PORT_NULL) mach_port_destroy(mach_task_self(), port_);
    port_ = MACH_PORT_NULL;
  }
  mach_port_t port() const { return port_; }
  // Takes the messages out of the queue, so each call tells only of what arrived since the one
  // before.
  std::vector<std::pair<UInt32, UInt32>> take() { return kext_test::receivedNotifications(port_); }

 private:
  mach_port_t port_ = MACH_PORT_NULL;
};

using Notifications = std::vector<std::pair<UInt32, UInt32>>;

// Fixture of the tests below: plugQK20() brings up the simulated device and finds its service,
// open() makes connections to it, and TearDown() gives back whatever a test left open.
class UserClientTest : public DriverTest {
 protected:
  // Returns false if no driver attached or no service was found, so tests assert on it before
  // going on. The flags go into the personality and so must be chosen before the plug; tests use
  // them to switch driver behaviour.
  bool plugQK20(UInt32 flags) {
    addPersonality(velmor_ids::kQK20ProductId, flags, {44100, 48000, 96000}, {16, 24});
    simulated = kext_test::makeQK20();
    host = plug(simulated);
    driver = host ? driverOf(host) : nullptr;
    io_iterator_t iterator = 0;
    if (!driver || IOServiceGetMatchingServices(kIOMasterPortDefault,
                                                IOServiceMatching("VelmorUSBAudioDevice3"),
                                                &iterator) != kIOReturnSuccess) {
      return false;
    }
    // The iterator hands over a reference of its own to the service. It outlives the iterator
    // released next and is given back in TearDown().
    service = IOIteratorNext(iterator);
    IOObjectRelease(iterator);
    return service != 0;
  }
  // Connections are closed before the service reference goes and before the base fixture takes
  // down the rest. A handle that a test closed or released itself must have left the vector by
  // now, or it would be closed twice.
  void TearDown() override {
    for (io_connect_t connect : connections) IOServiceClose(connect);
    if (service) IOObjectRelease(service);
    DriverTest::TearDown();
  }
  // A task other than the test's own makes the connection belong to that task, so that ending the
  // task ends the connection. A failed open is reported here and yields 0, which is not recorded.
  io_connect_t open(mach_port_t task = mach_task_self()) {
    io_connect_t connect = 0;
    EXPECT_EQ(IOServiceOpen(service, task, 0, &connect), kIOReturnSuccess);
    if (connect) connections.push_back(connect);
    return connect;
  }
  // The connection must be one that open() recorded and that is still in the vector: erasing the
  // end iterator is undefined.
  void close(io_connect_t connect) {
    connections.erase(std::find(connections.begin(), connections.end(), connect));
    IOServiceClose(connect);
  }
  static kern_return_t call(io_connect_t connect, uint32_t selector,
                            const std::vector<uint64_t>& input = {}) {
    return kext_test::callScalarMethod(connect, selector, input);
  }
  // Counts engine starts since the last markEngineEvents(), not since the plug. A test that marks
  // after a start therefore sees only later ones.
  size_t starts() const { return events("engineStart"); }
  size_t stops() const { return events("engineStop"); }
  size_t events(const std::string& event) const {
    const std::vector<std::string> all = engineEvents();
    return static_cast<size_t>(std::count(all.begin(), all.end(), event));
  }

  std::shared_ptr<sim::SimulatedUsbDevice> simulated;
  IOUSBHostDevice* host = nullptr;
  VelmorUSBAudioDevice3* driver = nullptr;
  io_service_t service = 0;
  std::vector<io_connect_t> connections;
};

enum : uint32_t {
  kOpen = kext_test::kUserClientOpen,
  kClose = kext_test::kUserClientClose,
  kStartHardware = kext_test::kUserClientStartHardware,
  kStopHardware = kext_test::kUserClientStopHardware,
  kGetControlValue = kext_test::kUserClientGetControlValue,
  kSetControlValue = kext_test::kUserClientSetControlValue,
};

// Opening is exclusive to one connection, while starts are counted for each connection and summed
// for the engine. The sum goes 1, 2, 1, stays 1 at the surplus stop, then reaches 0, and only the
// first and last steps touch the engine.
TEST_F(UserClientTest, OneConnectionOpensAndStartsAreCountedAcrossConnections) {
  ASSERT_TRUE(plugQK20(0));
  io_connect_t first = open();
  io_connect_t second = open();
  EXPECT_EQ(call(first, kOpen), kIOReturnSuccess);
  EXPECT_EQ(call(second, kOpen), kIOReturnExclusiveAccess);
  // A close from a connection that does not hold the open is refused and leaves the holder's open
  // in place, which the holder's own close below still finds.
  EXPECT_EQ(call(second, kClose), kIOReturnNotOpen);
  markEngineEvents(simulated, driver);
  EXPECT_EQ(call(first, kStartHardware), kIOReturnSuccess);
  EXPECT_EQ(call(second, kStartHardware), kIOReturnSuccess);
  EXPECT_EQ(starts(), 1u);
  EXPECT_EQ(call(first, kStopHardware), kIOReturnSuccess);
  EXPECT_EQ(stops(), 0u);
  // A stop the connection has no start for gives back nothing.
  EXPECT_EQ(call(first, kStopHardware), kIOReturnSuccess);
  EXPECT_EQ(stops(), 0u);
  EXPECT_EQ(call(second, kStopHardware), kIOReturnSuccess);
  EXPECT_EQ(stops(), 1u);
  EXPECT_EQ(call(first, kClose), kIOReturnSuccess);
  EXPECT_EQ(call(second, kOpen), kIOReturnSuccess);
}

// Four starts are held: two by the dying task's connection, one by the closing one, one by the
// survivor. The task's death leaves two, the close leaves one, and only the survivor's stop brings
// the sum to 0 and stops the engine.
TEST_F(UserClientTest, ClosingOrDyingGivesBackEveryStartOfThatConnection) {
  ASSERT_TRUE(plugQK20(0));
  io_connect_t survivor = open();
  mach_port_t task = platform::kernel::tasks::create();
  io_connect_t dying = open(task);
  io_connect_t closing = open();
  markEngineEvents(simulated, driver);
  for (io_connect_t connect : {dying, dying, closing, survivor}) {
    EXPECT_EQ(call(connect, kStartHardware), kIOReturnSuccess);
  }
  kext_test::runAdvancing([&] { platform::kernel::tasks::terminate(task); });
  // The connection ended with its task, so only the test's handle is left to release. It has to
  // leave the vector first so that TearDown() does not close it again.
  connections.erase(std::find(connections.begin(), connections.end(), dying));
  IOObjectRelease(dying);
  EXPECT_EQ(stops(), 0u);
  kext_test::runAdvancing([&] { close(closing); });
  EXPECT_EQ(stops(), 0u);
  EXPECT_EQ(call(survivor, kStopHardware), kIOReturnSuccess);
  // One start event for four start calls shows that the engine ran through without a restart while
  // connections went away.
  EXPECT_EQ(starts(), 1u);
  EXPECT_EQ(stops(), 1u);
}

// The handle stays valid in user space after the unplug, so each method must notice that the
// device is gone and answer with an error instead of reaching into it.
TEST_F(UserClientTest, AConnectionOutlivingItsDeviceAnswersNotAttached) {
  ASSERT_TRUE(plugQK20(0));
  io_connect_t connect = open();
  UserPort port;
  ASSERT_EQ(call(connect, kOpen), kIOReturnSuccess);
  ASSERT_EQ(IOConnectSetNotificationPort(connect, 0, port.port(), 0), kIOReturnSuccess);
  ASSERT_EQ(call(connect, kStartHardware), kIOReturnSuccess);
  // Proves that streaming was under way before the unplug; otherwise the zero counts after it
  // would hold even if nothing had been given back.
  ASSERT_GT(simulated->isochronous().scheduledLists(kext_test::kAudioIn), 0u);
  unplug(host);
  plugged.clear();
  // The connection's start was given back at termination: nothing streams on.
  EXPECT_EQ(simulated->isochronous().scheduledLists(kext_test::kAudioIn), 0u);
  EXPECT_EQ(simulated->isochronous().scheduledLists(kext_test::kAudioOut), 0u);
  for (uint32_t selector : {kOpen, kClose, kStartHardware, kStopHardware}) {
    EXPECT_EQ(call(connect, selector), kIOReturnNotAttached) << selector;
  }
  EXPECT_EQ(call(connect, kSetControlValue, {kU2KControlSampleRate, 44100}), kIOReturnNotAttached);
  EXPECT_EQ(IOConnectSetNotificationPort(connect, 0, port.port(), 0), kIOReturnNotAttached);
  mach_vm_address_t address = 0;
  mach_vm_size_t size = 0;
  // Only the failure of the mapping is required here, not a particular error code.
  EXPECT_NE(IOConnectMapMemory64(connect, kUSDBufferStatus, mach_task_self(), &address, &size,
                                 kIOMapAnywhere),
            kIOReturnSuccess);
}

// The recording streams tell that the engine was stopped, which the gone
// device cannot.
class RecordedUserClientTest : public UserClientTest {
 protected:
  // Set in the constructor so that it is in place before the test body plugs the device and the
  // streams are made.
  RecordedUserClientTest() { recordStreams = true; }
};

// Checks the give-back from the stream's side: the output pipe must be freed exactly once by the
// unplug, neither left alone nor freed a second time.
TEST_F(RecordedUserClientTest, TheStartOfAConnectionOutlivingItsDeviceIsGivenBack) {
  ASSERT_TRUE(plugQK20(0));
  io_connect_t connect = open();
  ASSERT_EQ(call(connect, kStartHardware), kIOReturnSuccess);
  // Drops what plugging and starting recorded, so that the count below covers the unplug alone.
  RecordingStream::clearEvents();
  unplug(host);
  plugged.clear();
  EXPECT_EQ(RecordingStream::count("out1:freePipe"), 1u);
}

// If the failed start stayed counted, the second start would only raise the count to 2 without
// starting the engine, and the single stop would leave it at 1 without stopping it. One start and
// one stop event rule out both.
TEST_F(UserClientTest, AFailedStartDoesNotCountSoTheNextOneStarts) {
  ASSERT_TRUE(plugQK20(0));
  io_connect_t connect = open();
  // The first list the input queues is refused.
  faults::failNext(faults::Kind::PipeIO);
  EXPECT_EQ(call(connect, kStartHardware), kIOReturnNoResources);
  // Marked after the failed attempt, so that nothing it did on the engine is mixed into the
  // counts.
  markEngineEvents(simulated, driver);
  EXPECT_EQ(call(connect, kStartHardware), kIOReturnSuccess);
  EXPECT_EQ(starts(), 1u);
  EXPECT_EQ(call(connect, kStopHardware), kIOReturnSuccess);
  EXPECT_EQ(stops(), 1u);
}

// Three kinds of bad call are told apart by their error: a selector past the table is unsupported,
// while a wrong number of scalars and an unknown control to set are bad arguments.
TEST_F(UserClientTest, SelectorsOutsideTheTableAndWrongCountsAreRefused) {
  ASSERT_TRUE(plugQK20(0));
  io_connect_t connect = open();
  uint64_t input = 7;
  // Starts as a value other than the expected 0, so that the check shows the method wrote the
  // result.
  uint64_t output = 0xFFFF;
  uint32_t outputs = 1;
  EXPECT_EQ(IOConnectCallScalarMethod(connect, kGetControlValue, &input, 1, &output, &outputs),
            kIOReturnSuccess);
  EXPECT_EQ(outputs, 1u);
  EXPECT_EQ(output, 0u);
  EXPECT_EQ(IOConnectCallScalarMethod(connect, 6, nullptr, 0, nullptr, nullptr),
            kIOReturnUnsupported);
  // Setting takes a control and a value; one scalar alone is refused.
  EXPECT_EQ(IOConnectCallScalarMethod(connect, kSetControlValue, &input, 1, nullptr, nullptr),
            kIOReturnBadArgument);
  // Here the count is right and the control number 2 itself is what gets refused.
  EXPECT_EQ(call(connect, kSetControlValue, {2, 0}), kIOReturnBadArgument);
}

// The memory types are 0 for the 32-byte status block, 1 for the input ring and 2 for the output
// ring. The sizes are taken from the live streams, so the test follows whatever ring size the
// engine chose.
TEST_F(UserClientTest, TheThreeAreasMapAndAFourthIsRefused) {
  ASSERT_TRUE(plugQK20(0));
  io_connect_t connect = open();
  VelmorUSBAudioEngine3* engine = engineOf(driver);
  auto* input = static_cast<VelmorUSBAudioStream3*>(engine->getInputStreams()->getObject(0));
  auto* output = static_cast<VelmorUSBAudioStream3*>(engine->getOutputStreams()->getObject(0));
  // The output ring is followed by its extension.
  const mach_vm_size_t expected[3] = {
      32, input->getSizeOfSampleBuffer(),
      mach_vm_size_t{output->getSizeOfSampleBuffer()} +
          static_cast<VelmorUSBAudioOutputStream3*>(output)->getExtensionSize()};
  // Each area is unmapped before the next one is mapped, so that a failure names its own type.
  for (uint32_t type = 0; type < 3; ++type) {
    mach_vm_address_t address = 0;
    mach_vm_size_t size = 0;
    ASSERT_EQ(
        IOConnectMapMemory64(connect, type, mach_task_self(), &address, &size, kIOMapAnywhere),
        kIOReturnSuccess)
        << type;
    EXPECT_EQ(size, expected[type]) << type;
    EXPECT_EQ(IOConnectUnmapMemory64(connect, type, mach_task_self(), address), kIOReturnSuccess);
  }
  mach_vm_address_t address = 0;
  mach_vm_size_t size = 0;
  EXPECT_EQ(IOConnectMapMemory64(connect, 3, mach_task_self(), &address, &size, kIOMapAnywhere),
            kIOReturnBadArgument);
}

// With flags 0 a running engine refuses both rate and clock changes. The restart test further down
// plugs with 0x2000 and gets a rate change through while running.
TEST_F(UserClientTest, ControlsAreRefusedWhileRunningUnlessAllowed) {
  ASSERT_TRUE(plugQK20(0));
  io_connect_t connect = open();
  ASSERT_EQ(call(connect, kStartHardware), kIOReturnSuccess);
  EXPECT_EQ(call(connect, kSetControlValue, {kU2KControlSampleRate, 44100}), kIOReturnNotPermitted);
  EXPECT_EQ(call(connect, kSetControlValue, {kU2KControlClockSource, 1}), kIOReturnNotPermitted);
  EXPECT_EQ(call(connect, kStopHardware), kIOReturnSuccess);
  // Stopped, the change is made.
  EXPECT_EQ(call(connect, kSetControlValue, {kU2KControlSampleRate, 44100}), kIOReturnSuccess);
  EXPECT_EQ(engineOf(driver)->getSampleRate()->whole, 44100u);
}

TEST_F(UserClientTest, AClockIndexTheDeviceDoesNotNameIsRefusedBeforeAnyRequest) {
  ASSERT_TRUE(plugQK20(0x8));
  io_connect_t connect = open();
  // Forgets the requests made while the device was being set up, so that the log holds only what
  // the control calls below cause.
  simulated->responder().clearLog();
  // Three names: index 3 is none of them, and the device is not asked.
  EXPECT_EQ(call(connect, kSetControlValue, {kU2KControlClockSource, 3}), kIOReturnBadArgument);
  // A clock change shows as one request 5 of type 0x40. An empty list means that the index was
  // checked before the device was asked, and the property keeps its old value.
  EXPECT_TRUE(kext_test::requestsOf(*simulated, 0x40, 5).empty());
  EXPECT_EQ(kext_test::numberProperty(driver, "clock source"), 0);
  EXPECT_EQ(call(connect, kSetControlValue, {kU2KControlClockSource, 2}), kIOReturnSuccess);
  EXPECT_EQ(kext_test::requestsOf(*simulated, 0x40, 5).size(), 1u);
  EXPECT_EQ(kext_test::numberProperty(driver, "clock source"), 2);
  // The current index again asks nothing.
  EXPECT_EQ(call(connect, kSetControlValue, {kU2KControlClockSource, 2}), kIOReturnSuccess);
  EXPECT_EQ(kext_test::requestsOf(*simulated, 0x40, 5).size(), 1u);
}

// A scalar is 64 bits wide: one with bits above the low 32 names no control
// or value, and is not cut down to one that does.
TEST_F(UserClientTest, ScalarsBeyondThirtyTwoBitsAreRefusedAndChangeNothing) {
  ASSERT_TRUE(plugQK20(0x8));
  io_connect_t connect = open();
  UserPort port;
  ASSERT_EQ(IOConnectSetNotificationPort(connect, 0, port.port(), 0), kIOReturnSuccess);
  // The lowest bit that a 32-bit variable loses: kHigh | 44100 is 0x10000AC44, and cut to 32 bits
  // it would be 0xAC44, the valid rate 44100.
  constexpr uint64_t kHigh = uint64_t{1} << 32;
  const struct {
    uint64_t control;
    uint64_t value;
  } cases[] = {
      {kU2KControlSampleRate, kHigh | 44100}, {kHigh | kU2KControlSampleRate, 44100},
      {kU2KControlClockSource, kHigh | 2},    {kHigh | kU2KControlClockSource, 2},
      {kU2KControlSampleRate, UINT64_MAX},
  };
  const UInt32 rate = engineOf(driver)->getSampleRate()->whole;
  // The engine must not be at 44100 already, or a value wrongly cut down to that rate would go
  // unnoticed.
  ASSERT_NE(rate, 44100u);
  for (const auto& each : cases) {
    simulated->responder().clearLog();
    EXPECT_EQ(call(connect, kSetControlValue, {each.control, each.value}), kIOReturnBadArgument)
        << std::hex << each.control << " " << each.value;
    EXPECT_EQ(engineOf(driver)->getSampleRate()->whole, rate);
    EXPECT_TRUE(kext_test::requestsOf(*simulated, 0x40, 5).empty());
    EXPECT_EQ(kext_test::numberProperty(driver, "clock source"), 0);
    // A refused change must not be announced either, so the port stays empty after each case.
    EXPECT_TRUE(port.take().empty());
  }
}

// The change comes from a connection other than the one that started the engine, while it runs.
// The engine is stopped, switched and started again, and the new rate is sent to the ports of the
// other connections, the requester's own included.
TEST_F(UserClientTest, ARateChangeRestartsTheEngineAndReachesEveryLivePort) {
  ASSERT_TRUE(plugQK20(0x2000));
  io_connect_t first = open();
  io_connect_t second = open();
  io_connect_t third = open();
  UserPort firstPort, secondPort, thirdPort;
  ASSERT_EQ(IOConnectSetNotificationPort(first, 0, firstPort.port(), 0), kIOReturnSuccess);
  ASSERT_EQ(IOConnectSetNotificationPort(second, 0, secondPort.port(), 0), kIOReturnSuccess);
  ASSERT_EQ(IOConnectSetNotificationPort(third, 0, thirdPort.port(), 0), kIOReturnSuccess);
  ASSERT_EQ(call(first, kStartHardware), kIOReturnSuccess);
  // Marked after the first start, so the one start counted below is the restart.
  markEngineEvents(simulated, driver);
  // The first port's task is gone: the ports after it still hear.
  firstPort.destroy();
  EXPECT_EQ(call(second, kSetControlValue, {kU2KControlSampleRate, 44100}), kIOReturnSuccess);
  EXPECT_EQ(engineOf(driver)->getSampleRate()->whole, 44100u);
  EXPECT_EQ(stops(), 1u);
  EXPECT_EQ(starts(), 1u);
  EXPECT_EQ(events("rateChange 44100"), 1u);
  EXPECT_EQ(secondPort.take(), (Notifications{{1, 44100}}));
  EXPECT_EQ(thirdPort.take(), (Notifications{{1, 44100}}));
  // The same rate again changes nothing but is announced again.
  markEngineEvents(simulated, driver);
  EXPECT_EQ(call(third, kSetControlValue, {kU2KControlSampleRate, 44100}), kIOReturnSuccess);
  EXPECT_EQ(stops(), 1u) << "stopped and started around the change";
  EXPECT_EQ(events("rateChange 44100"), 0u);
  EXPECT_EQ(secondPort.take(), (Notifications{{1, 44100}}));
  EXPECT_EQ(call(first, kStopHardware), kIOReturnSuccess);
}

// There are four port slots for the device. The fifth port is refused until a connection that
// holds a slot closes, and then the same call succeeds.
TEST_F(UserClientTest, PortSlotsAreFreedWithTheirConnectionAndKeepTheirOrder) {
  ASSERT_TRUE(plugQK20(0));
  std::vector<io_connect_t> clients;
  // Held by pointer because a copied UserPort would destroy the same port name a second time.
  std::vector<std::unique_ptr<UserPort>> ports;
  for (int i = 0; i < 5; ++i) {
    clients.push_back(open());
    ports.push_back(std::make_unique<UserPort>());
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(IOConnectSetNotificationPort(clients[i], 0, ports[i]->port(), 0), kIOReturnSuccess);
  }
  EXPECT_EQ(IOConnectSetNotificationPort(clients[4], 0, ports[4]->port(), 0), kIOReturnBadArgument);
  close(clients[1]);
  EXPECT_EQ(IOConnectSetNotificationPort(clients[4], 0, ports[4]->port(), 0), kIOReturnSuccess);
  // Sent from the driver directly, so the test depends on no control change. The four ports now
  // registered each get the message once.
  EXPECT_EQ(driver->sendNotificationK2U(2, 1), kIOReturnSuccess);
  for (int i : {0, 2, 3, 4}) EXPECT_EQ(ports[i]->take(), (Notifications{{2, 1}})) << i;
  // This port is still alive and could receive; it hears nothing because its slot went with its
  // connection.
  EXPECT_TRUE(ports[1]->take().empty());
}

// The plug-in's read of the time-stamp pair: the lock word from free to
// user, the two copies, back to free.
struct StampPair {
  // The two values describe one moment and are only meaningful together, so they must be copied
  // while the lock word is held.
  UInt64 sampleTime;
  UInt64 hostTime;
};
// Tries once and does not wait: false means that the word was not free, whoever has it. A failed
// exchange overwrites only the local expected value.
bool takeAsReader(USDStatusBlock* block) {
  UInt32 expected = kUSDLockFree;
  return __atomic_compare_exchange_n(&block->spinLock, &expected, kUSDLockUser, false,
                                     __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}
// The caller must hold the lock word. The loads can be relaxed because the exchanges that take and
// give back the word provide the ordering.
StampPair readHeld(USDStatusBlock* block) {
  return {__atomic_load_n(&block->sampleTime, __ATOMIC_RELAXED),
          __atomic_load_n(&block->hostTimeNanos, __ATOMIC_RELAXED)};
}
// An exchange instead of a plain store, so that the word is freed only if it holds the plain user
// value; a word that carries another owner value is left as it is.
void releaseAsReader(USDStatusBlock* block) {
  UInt32 expected = kUSDLockUser;
  __atomic_compare_exchange_n(&block->spinLock, &expected, kUSDLockFree, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
}

// The reader holds the word while the kernel side wants to write a new stamp. The reader must see
// the old pair whole, the writer must keep its stamp without waiting, and the kept stamp must come
// out once the word is free.
TEST_F(UserClientTest, TheTimeStampPairPassesThroughTheLockWordInAFixedInterleaving) {
  ASSERT_TRUE(plugQK20(0));
  VelmorUSBAudioEngine3* engine = engineOf(driver);
  // One mapping, the kernel's, so that a thread checker sees both sides.
  auto* block = kext_test::statusBlockOf(driver);
  // Far enough back that this frame and the one 400 later both lie behind the current frame.
  const UInt64 frame = kext_test::currentFrame(driver) - 1000;
  // With false the stamp begins at sample time 0; with true it marks a wrap and moves the sample
  // time on by one ring.
  engine->takeTimeStamp(false, frame, 0, 0);
  const StampPair before{block->sampleTime, block->hostTimeNanos};

  // Each promise is one hand-over between the two threads and is used once. Together they fix the
  // order without sleeps: take, attempted write, read, release, late write, second read.
  std::promise<void> held, written, released, rewritten;
  std::promise<StampPair> duringHold, afterRelease;
  std::thread reader([&] {
    EXPECT_TRUE(takeAsReader(block));
    held.set_value();
    written.get_future().wait();
    duringHold.set_value(readHeld(block));
    releaseAsReader(block);
    released.set_value();
    rewritten.get_future().wait();
    EXPECT_TRUE(takeAsReader(block));
    afterRelease.set_value(readHeld(block));
    releaseAsReader(block);
  });
  held.get_future().wait();
  // The wrap 400 frames on, due now: the writer cannot have the word and
  // keeps the stamp instead of spinning on it.
  clk::advance(400 * kMs);
  engine->takeTimeStamp(true, frame + 400, 0, 0);
  EXPECT_TRUE(engine->getFlags() & kVelmorEngineStampParked);
  written.set_value();
  const StampPair seenDuring = duringHold.get_future().get();
  EXPECT_EQ(seenDuring.sampleTime, before.sampleTime);
  EXPECT_EQ(seenDuring.hostTime, before.hostTime);
  released.get_future().wait();
  // Has to come after the reader's release: with the word still held the kept stamp could not be
  // written.
  engine->checkAndTakeDelayedTimeStamp();
  EXPECT_FALSE(engine->getFlags() & kVelmorEngineStampParked);
  rewritten.set_value();
  const StampPair seenAfter = afterRelease.get_future().get();
  reader.join();
  EXPECT_EQ(seenAfter.sampleTime, before.sampleTime + engine->getRingFrames());
  // The host time belongs to the frame that was stamped: 400 frames later is 400,000,000 ns later.
  EXPECT_EQ(seenAfter.hostTime, before.hostTime + 400 * kMs);
  EXPECT_EQ(block->spinLock, kUSDLockFree);
}

// A start resets the block, which it may not do under a reader. It is refused as busy before it
// touches the engine, the stamp pair or the input position.
TEST_F(UserClientTest, AStartWhileTheReaderHoldsTheWordIsRefusedAndWritesNothing) {
  ASSERT_TRUE(plugQK20(0));
  io_connect_t connect = open();
  VelmorUSBAudioEngine3* engine = engineOf(driver);
  auto* block = kext_test::statusBlockOf(driver);
  const UInt64 frame = kext_test::currentFrame(driver) - 1000;
  engine->takeTimeStamp(false, frame, 0, 0);
  // The second stamp makes the sample time one ring instead of 0, so that a wrongly cleared pair
  // would show.
  engine->takeTimeStamp(true, frame + 400, 0, 0);
  const StampPair before{block->sampleTime, block->hostTimeNanos};
  // A recognisable value that a start resets, here to show that the refused start did not.
  block->inputWritePosition = 77;
  ASSERT_TRUE(takeAsReader(block));
  markEngineEvents(simulated, driver);
  EXPECT_EQ(call(connect, kStartHardware), kIOReturnBusy);
  EXPECT_EQ(starts(), 0u);
  const StampPair held = readHeld(block);
  EXPECT_EQ(held.sampleTime, before.sampleTime);
  EXPECT_EQ(held.hostTime, before.hostTime);
  EXPECT_EQ(block->inputWritePosition, 77u);
  releaseAsReader(block);
  // The refused start did not count: the next one starts, one stop stops.
  EXPECT_EQ(call(connect, kStartHardware), kIOReturnSuccess);
  EXPECT_EQ(starts(), 1u);
  // With the word free, the same start does reset the pair.
  EXPECT_EQ(block->sampleTime, 0u);
  EXPECT_EQ(block->hostTimeNanos, 0u);
  EXPECT_EQ(call(connect, kStopHardware), kIOReturnSuccess);
  EXPECT_EQ(stops(), 1u);
}

// A plug-in that dies between its take and its give-back of the lock word
// must not leave the device refusing every later start.
TEST_F(UserClientTest, TheLockWordOfAClientThatDiedOrClosedIsFreedWithIt) {
  ASSERT_TRUE(plugQK20(0));
  auto* block = kext_test::statusBlockOf(driver);
  // The same give-back is checked for both ways a connection can end: its task dying and an
  // ordinary close.
  for (const bool dies : {true, false}) {
    SCOPED_TRACE(dies ? "task died" : "connection closed");
    mach_port_t task = dies ? platform::kernel::tasks::create() : mach_task_self();
    io_connect_t holder = open(task);
    mach_vm_address_t address = 0;
    mach_vm_size_t size = 0;
    // The mapping is what ties the connection to the word: a connection that has not mapped the
    // block does not free it when it closes.
    ASSERT_EQ(kext_test::runAdvancing([&] {
                return IOConnectMapMemory64(holder, kUSDBufferStatus, task, &address, &size,
                                            kIOMapAnywhere);
              }),
              kIOReturnSuccess);
    // Takes the word through the test's own view of the block, with the plain user value that
    // names no owner.
    ASSERT_TRUE(takeAsReader(block));
    if (dies) {
      kext_test::runAdvancing([&] { platform::kernel::tasks::terminate(task); });
      connections.erase(std::find(connections.begin(), connections.end(), holder));
      IOObjectRelease(holder);
    } else {
      kext_test::runAdvancing([&] { close(holder); });
    }
    EXPECT_EQ(block->spinLock, kUSDLockFree);
    // A new connection, as a restarted plug-in would have, must be able to start the engine
    // straight away.
    io_connect_t next = open();
    markEngineEvents(simulated, driver);
    EXPECT_EQ(call(next, kStartHardware), kIOReturnSuccess);
    EXPECT_EQ(starts(), 1u);
    EXPECT_EQ(call(next, kStopHardware), kIOReturnSuccess);
    kext_test::runAdvancing([&] { close(next); });
  }
}

// The sub-devices of a split device each read the block through their own
// connection: one closing while another holds the word leaves it held, and
// the holder's death frees it.
TEST_F(UserClientTest, OnlyTheConnectionHoldingTheLockWordFreesIt) {
  ASSERT_TRUE(plugQK20(0x2000));
  auto* block = kext_test::statusBlockOf(driver);
  // The address is dropped because only the fact that the connection has mapped the block matters;
  // the test works on the word through its own pointer.
  auto mapBlock = [](io_connect_t connect, mach_port_t task) {
    mach_vm_address_t address = 0;
    mach_vm_size_t size = 0;
    return kext_test::runAdvancing([&] {
      return IOConnectMapMemory64(connect, kUSDBufferStatus, task, &address, &size, kIOMapAnywhere);
    });
  };
  // Asks the driver for the value this connection is to put in the lock word. It is cut to 32 bits
  // because the word is that wide.
  auto ownerValue = [](io_connect_t connect) {
    const uint64_t control = kU2KControlStatusLockOwner;
    uint64_t value = 0;
    uint32_t count = 1;
    EXPECT_EQ(IOConnectCallScalarMethod(connect, kGetControlValue, &control, 1, &value, &count),
              kIOReturnSuccess);
    return static_cast<UInt32>(value);
  };
  for (const bool siblingAsks : {true, false}) {
    SCOPED_TRACE(siblingAsks ? "the sibling asked for its owner value" : "the sibling never asked");
    mach_port_t task = platform::kernel::tasks::create();
    io_connect_t holder = open(task);
    io_connect_t sibling = open();
    ASSERT_EQ(mapBlock(holder, task), kIOReturnSuccess);
    ASSERT_EQ(mapBlock(sibling, mach_task_self()), kIOReturnSuccess);
    const UInt32 held = ownerValue(holder);
    // The low byte still says that a user holds the word, and the bits above it tell the
    // connections apart.
    EXPECT_EQ(held & 0xFF, kUSDLockUser);
    if (siblingAsks) {
      // Run with and without this call, since the sibling must leave the word alone whether or not
      // it has an owner value of its own.
      const UInt32 other = ownerValue(sibling);
      EXPECT_EQ(other & 0xFF, kUSDLockUser);
      EXPECT_NE(other, held);
    }
    UInt32 expected = kUSDLockFree;
    // Puts in the holder's own value instead of the plain user value, so that the driver can tell
    // whose hold it is.
    ASSERT_TRUE(__atomic_compare_exchange_n(&block->spinLock, &expected, held, false,
                                            __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST));
    kext_test::runAdvancing([&] { close(sibling); });
    EXPECT_EQ(block->spinLock, held);
    // The kernel stays off the held word: a start is refused.
    io_connect_t next = open();
    EXPECT_EQ(call(next, kStartHardware), kIOReturnBusy);
    kext_test::runAdvancing([&] { platform::kernel::tasks::terminate(task); });
    connections.erase(std::find(connections.begin(), connections.end(), holder));
    IOObjectRelease(holder);
    EXPECT_EQ(block->spinLock, kUSDLockFree);
    markEngineEvents(simulated, driver);
    EXPECT_EQ(call(next, kStartHardware), kIOReturnSuccess);
    EXPECT_EQ(starts(), 1u);
    EXPECT_EQ(call(next, kStopHardware), kIOReturnSuccess);
    kext_test::runAdvancing([&] { close(next); });
  }
}

// A connection that never mapped the block leaves a reader's word alone.
TEST_F(UserClientTest, AConnectionThatNeverMappedTheBlockLeavesTheWordAlone) {
  ASSERT_TRUE(plugQK20(0));
  auto* block = kext_test::statusBlockOf(driver);
  // Opened but not mapped, so its close has no claim on the word that the test takes next.
  io_connect_t other = open();
  ASSERT_TRUE(takeAsReader(block));
  kext_test::runAdvancing([&] { close(other); });
  EXPECT_EQ(block->spinLock, kUSDLockUser);
  releaseAsReader(block);
}

// Works on raw bytes at fixed offsets, not through the struct, so that a moved field fails: sample
// time at 0, host time at 8, lock word at 16, input position at 24.
TEST_F(UserClientTest, TheStatusBlockLayoutIsTheSameInTheUserMapping) {
  ASSERT_TRUE(plugQK20(0));
  io_connect_t connect = open();
  mach_vm_address_t address = 0;
  mach_vm_size_t size = 0;
  ASSERT_EQ(IOConnectMapMemory64(connect, kUSDBufferStatus, mach_task_self(), &address, &size,
                                 kIOMapAnywhere),
            kIOReturnSuccess);
  ASSERT_EQ(size, 32u);
  auto* user = reinterpret_cast<UInt8*>(address);
  VelmorUSBAudioEngine3* engine = engineOf(driver);
  UInt64 frame = kext_test::currentFrame(driver) - 1000;
  engine->takeTimeStamp(false, frame, 0, 0);
  engine->takeTimeStamp(true, frame + 400, 0, 0);
  UInt64 sampleTime = 0, hostTime = 0;
  // Starts nonzero so that reading a free word proves the copy took place.
  UInt32 lock = 1;
  std::memcpy(&sampleTime, user + 0, 8);
  std::memcpy(&hostTime, user + 8, 8);
  std::memcpy(&lock, user + 16, 4);
  EXPECT_EQ(sampleTime, engine->getRingFrames());
  EXPECT_NE(hostTime, 0u);
  EXPECT_EQ(lock, kUSDLockFree);
  // The reader's word, taken through its own mapping, holds the writer off.
  const UInt32 userLock = kUSDLockUser;
  std::memcpy(user + 16, &userLock, 4);
  // The wrap at frame + 800 would make the sample time two rings. Since the word is held it is
  // kept back, and the mapping still shows one ring.
  engine->takeTimeStamp(true, frame + 800, 0, 0);
  EXPECT_TRUE(engine->getFlags() & kVelmorEngineStampParked);
  std::memcpy(&sampleTime, user + 0, 8);
  EXPECT_EQ(sampleTime, engine->getRingFrames());
  // A start clears the time fields and the input position, not the word.
  const UInt32 position = 77;
  std::memcpy(user + 24, &position, 4);
  user[20] = 1;
  const UInt32 freeLock = kUSDLockFree;
  // The word must be free before the start, which would otherwise be refused as busy.
  std::memcpy(user + 16, &freeLock, 4);
  EXPECT_EQ(call(connect, kStartHardware), kIOReturnSuccess);
  UInt8 cleared[32];
  std::memcpy(cleared, user, 32);
  // The whole block reads zero, the lock word included, because the free value is 0. The position
  // and the byte at 20 were set beforehand, so they show that the start cleared them.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(cleared[i], 0) << i;
  EXPECT_EQ(call(connect, kStopHardware), kIOReturnSuccess);
  EXPECT_EQ(IOConnectUnmapMemory64(connect, kUSDBufferStatus, mach_task_self(), address),
            kIOReturnSuccess);
}

}  // namespace
