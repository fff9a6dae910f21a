// A test user client, named by a test kext's personality, driven from user
// space through IOKitLib.

#include <IOKit/IOBufferMemoryDescriptor.h>
#include <IOKit/IOCatalogue.h>
#include <IOKit/IOKitLib.h>
#include <IOKit/IOUserClient.h>
#include <PlatformKernel/KernelExtensions.h>
#include <PlatformKernel/Tasks.h>
#include <gtest/gtest.h>
#include <kern/ipc_mig.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "TemporaryRoot.h"

namespace {

// Loads a kext whose personality starts TestDriver on a published nub, then opens TestUserClient
// connections through IOKitLib and checks both ends. The kernel classes run in the test's own
// process, so the fixture holds a direct TestDriver pointer beside the io_service_t that user
// space sees. Calls on a connection arrive in the user client, which answers from its method table
// or passes on the driver's buffer and port. In the other direction, the driver sends Mach
// messages and interest messages that the tests collect on the run loop. The global counters
// record opens, closes and deaths, since the client object itself is out of the tests' reach.
std::atomic<int> gCloses{0};
std::atomic<int> gDeaths{0};
// Starts at a value no test opens with, so reading back the requested type shows that initWithTask
// ran.
std::atomic<UInt32> gOpenedType{0xFFFFFFFF};

struct TestMessage {
  mach_msg_header_t header;
  uint32_t value;
};

}  // namespace

class TestNub : public IOService {
  OSDeclareDefaultStructors(TestNub)
};
OSDefineMetaClassAndStructors(TestNub, IOService)

// Owns the memory its clients map and the port they register.
class TestDriver : public IOService {
  OSDeclareDefaultStructors(TestDriver)

 public:
  // The buffer is made before registerService publishes the driver, so a client that opens it from
  // then on finds the memory there. A failed allocation makes start fail.
  bool start(IOService* provider) override {
    if (!IOService::start(provider)) return false;
    // The shared option lets the memory be mapped into user tasks; 64 is the size the mapping test
    // expects to see.
    buffer = IOBufferMemoryDescriptor::inTaskWithOptions(
        kernel_task, kIODirectionInOut | kIOMemoryKernelUserShared, 64);
    registerService();
    return buffer != nullptr;
  }

  mach_msg_return_t send(uint32_t value) {
    TestMessage message{};
    // COPY_SEND makes a new send right from the one the driver holds and leaves that one in place.
    // This is what allows several sends in a row to the same port.
    message.header.msgh_bits = MACH_MSGH_BITS(MACH_MSG_TYPE_COPY_SEND, 0);
    message.header.msgh_size = sizeof message;
    message.header.msgh_remote_port = port.load();
    message.value = value;
    return mach_msg_send_from_kernel_proper(&message.header, sizeof message);
  }

  IOBufferMemoryDescriptor* buffer = nullptr;
  // Null until a client registers a port. A later registration, from whichever client, replaces
  // the earlier one.
  std::atomic<mach_port_t> port{MACH_PORT_NULL};

 protected:
  void free() override {
    // The buffer is still null when start failed or was not reached.
    if (buffer) buffer->release();
    IOService::free();
  }
};
OSDefineMetaClassAndStructors(TestDriver, IOService)

class TestUserClient : public IOUserClient {
  OSDeclareDefaultStructors(TestUserClient)

 public:
  bool initWithTask(task_t task, void* security, UInt32 type, OSDictionary* properties) override {
    gOpenedType = type;
    return IOUserClient::initWithTask(task, security, type, properties);
  }
  bool start(IOService* provider) override {
    // A provider of another class gives null and start fails. The methods below use driver_
    // without a check and depend on this.
    driver_ = OSDynamicCast(TestDriver, provider);
    return driver_ && IOUserClient::start(provider);
  }
  IOReturn externalMethod(uint32_t selector, IOExternalMethodArguments* arguments,
                          IOExternalMethodDispatch* dispatch, OSObject* target,
                          void* reference) override {
    // Selectors 0 and 1 pick a table row, and the base class checks the argument counts against it
    // before calling the function. For a selector past the table the dispatch stays as it came in,
    // and the caller gets kIOReturnUnsupported.
    if (selector < std::size(kMethods)) {
      dispatch = const_cast<IOExternalMethodDispatch*>(&kMethods[selector]);
      target = this;
    }
    return IOUserClient::externalMethod(selector, arguments, dispatch, target, reference);
  }
  IOReturn clientMemoryForType(UInt32 type, IOOptionBits* options,
                               IOMemoryDescriptor** memory) override {
    if (type != 0) return kIOReturnBadArgument;
    *options = 0;
    // The caller takes over one reference to the returned descriptor. Without this retain, its
    // release would use up the driver's own reference.
    driver_->buffer->retain();
    *memory = driver_->buffer;
    return kIOReturnSuccess;
  }
  IOReturn registerNotificationPort(mach_port_t port, UInt32, UInt32) override {
    driver_->port = port;
    return kIOReturnSuccess;
  }
  IOReturn clientClose() override {
    // Counts each close. The terminate that follows detaches the client from the driver, so it
    // disappears from the driver's children.
    ++gCloses;
    terminate();
    return kIOReturnSuccess;
  }
  IOReturn clientDied() override {
    ++gDeaths;
    // The base class goes on to clientClose, so the death of a task raises both gDeaths and
    // gCloses.
    return IOUserClient::clientDied();
  }

 private:
  // Two scalars in, their sum out.
  static IOReturn add(OSObject*, void*, IOExternalMethodArguments* arguments) {
    // The indexes are valid because the table demands exactly two scalars in and one out. The sum
    // wraps at 64 bits.
    arguments->scalarOutput[0] = arguments->scalarInput[0] + arguments->scalarInput[1];
    return kIOReturnSuccess;
  }
  // Any structure in, its bytes reversed out, as many as fit.
  static IOReturn reverse(OSObject*, void*, IOExternalMethodArguments* arguments) {
    const auto* in = static_cast<const uint8_t*>(arguments->structureInput);
    auto* out = static_cast<uint8_t*>(arguments->structureOutput);
    uint32_t count = std::min(arguments->structureInputSize, arguments->structureOutputSize);
    // Reads from the end of the input, so a short output gets the last bytes and not the first.
    // With input 1 to 8 and room for 3, count is 3 and the output is 8, 7, 6.
    for (uint32_t i = 0; i < count; ++i) out[i] = in[arguments->structureInputSize - 1 - i];
    // Tells the caller how many bytes were written: "abc" with room for 8 comes back as 3.
    arguments->structureOutputSize = count;
    return kIOReturnSuccess;
  }

  // The index is the selector. Each row gives the function, then scalars in, structure bytes in,
  // scalars out and structure bytes out. The variable size turns off the size check for that
  // structure, so reverse has to do its own bounding.
  static constexpr IOExternalMethodDispatch kMethods[] = {
      {add, 2, 0, 1, 0},
      {reverse, 0, kIOUCVariableStructureSize, 0, kIOUCVariableStructureSize},
  };
  TestDriver* driver_ = nullptr;
};
OSDefineMetaClassAndStructors(TestUserClient, IOUserClient)

namespace {

// IOProviderClass makes the driver match the nub, and IOUserClientClass names the class that
// IOServiceOpen creates. The nub has no such property, which the refusal test relies on.
const char* kUserClientKext = R"(<dict>
  <key>CFBundleIdentifier</key><string>com.velmor.tests.userclient</string>
  <key>IOKitPersonalities</key><dict>
    <key>Driver</key><dict>
      <key>IOClass</key><string>TestDriver</string>
      <key>IOProviderClass</key><string>TestNub</string>
      <key>IOUserClientClass</key><string>TestUserClient</string>
    </dict>
  </dict>
</dict>)";

// The messages a CFMachPort received on this thread's run loop.
struct Received {
  // Both vectors grow together: entry i of each belongs to the same message.
  std::vector<uint32_t> values;
  std::vector<mach_port_t> ports;

  // Messages of another size are dropped. The copy avoids assuming that msg is aligned for
  // TestMessage, and info must point to a live Received once a message can be delivered.
  static void callback(CFMachPortRef, void* msg, CFIndex size, void* info) {
    if (size != sizeof(TestMessage)) return;
    TestMessage message;
    std::memcpy(&message, msg, sizeof message);
    static_cast<Received*>(info)->values.push_back(message.value);
    static_cast<Received*>(info)->ports.push_back(message.header.msgh_local_port);
  }
};

class UserClientTest : public testing::Test {
 protected:
  void SetUp() override {
    // The counters are global and would otherwise carry over from the test before.
    gCloses = 0;
    gDeaths = 0;
    root_.write("/Library/Extensions/UserClient.kext/Contents/Info.plist",
                plistXML(kUserClientKext));
    // The personality has to be in place before the nub registers, because registration is what
    // starts matching.
    ASSERT_TRUE(platform::kernel::loadKernelExtension("/Library/Extensions/UserClient.kext"));
    nub_ = new TestNub;
    nub_->init();
    nub_->setName("nub");
    nub_->attachToParent(IORegistryEntry::getRegistryRoot(), gIOServicePlane);
    nub_->registerService();
    // getChildEntry gives no reference, so driver_ is borrowed and stays valid while the nub keeps
    // its driver. The lookup follows registerService directly and needs matching to have finished
    // by then.
    driver_ = OSDynamicCast(TestDriver, nub_->getChildEntry(gIOServicePlane));
    ASSERT_NE(driver_, nullptr);
    service_ = firstMatching("TestDriver");
    ASSERT_NE(service_, 0u);
  }

  void TearDown() override {
    if (service_) IOObjectRelease(service_);
    // Terminating the nub takes the driver down with it, so driver_ must not be used after this.
    // The nub is then detached from the root before the fixture drops its own reference, and the
    // catalogue is emptied for the next test.
    nub_->terminate();
    nub_->detachFromParent(IORegistryEntry::getRegistryRoot(), gIOServicePlane);
    nub_->release();
    gIOCatalogue->removeAllDrivers();
  }

  // Returns the first match with a reference the caller must release, or 0 when the lookup fails
  // or finds nothing.
  static io_service_t firstMatching(const char* className) {
    io_iterator_t iterator = 0;
    if (IOServiceGetMatchingServices(kIOMasterPortDefault, IOServiceMatching(className),
                                     &iterator) != kIOReturnSuccess) {
      return 0;
    }
    io_service_t service = IOIteratorNext(iterator);
    IOObjectRelease(iterator);
    return service;
  }

  // Lists the classes of the driver's children in the service plane, which is where open user
  // clients are attached. An empty result means that no connection is left.
  std::vector<std::string> clientClasses() const {
    io_iterator_t children = 0;
    EXPECT_EQ(IORegistryEntryGetChildIterator(service_, kIOServicePlane, &children),
              kIOReturnSuccess);
    std::vector<std::string> names;
    while (io_object_t child = IOIteratorNext(children)) {
      io_name_t name;
      IOObjectGetClass(child, name);
      names.push_back(name);
      IOObjectRelease(child);
    }
    IOObjectRelease(children);
    return names;
  }

  io_connect_t open(task_port_t task = mach_task_self()) {
    io_connect_t connect = 0;
    // A failure is recorded but does not stop the test, and the caller then gets 0.
    EXPECT_EQ(IOServiceOpen(service_, task, 0, &connect), kIOReturnSuccess);
    return connect;
  }

  TemporaryRoot root_;
  TestNub* nub_ = nullptr;
  TestDriver* driver_ = nullptr;
  io_service_t service_ = 0;
};

TEST_F(UserClientTest, Open_CreatesThePersonalitysUserClientClass) {
  io_connect_t connect = 0;
  // Type 7 must travel unchanged from this call to initWithTask.
  ASSERT_EQ(IOServiceOpen(service_, mach_task_self(), 7, &connect), kIOReturnSuccess);
  EXPECT_EQ(gOpenedType.load(), 7u);
  EXPECT_EQ(clientClasses(), std::vector<std::string>{"TestUserClient"});
  EXPECT_EQ(IOServiceClose(connect), kIOReturnSuccess);
  EXPECT_EQ(gCloses.load(), 1);
  EXPECT_TRUE(clientClasses().empty());
}

TEST_F(UserClientTest, Open_IsRefusedWithoutAUserClientClassOrTask) {
  io_service_t nub = firstMatching("TestNub");
  ASSERT_NE(nub, 0u);
  io_connect_t connect = 0;
  // The nub fails for lack of a user client class, while the driver below has one and fails for
  // its null task. Neither refusal may write a connection.
  EXPECT_EQ(IOServiceOpen(nub, mach_task_self(), 0, &connect), kIOReturnUnsupported);
  EXPECT_EQ(IOServiceOpen(service_, MACH_PORT_NULL, 0, &connect), kIOReturnBadArgument);
  EXPECT_EQ(connect, 0u);
  IOObjectRelease(nub);
}

// One call to make: scalar counts and structure sizes passed in, the room offered for output, and
// the result expected.
struct MethodCase {
  const char* name;
  uint32_t selector;
  uint32_t scalarsIn;
  size_t structIn;
  uint32_t scalarsOut;
  size_t structOut;
  IOReturn expected;
};
// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const MethodCase& c, std::ostream* os) {
  *os << c.name;
}

class UserClientMethodTest : public UserClientTest,
                             public testing::WithParamInterface<MethodCase> {};

TEST_P(UserClientMethodTest, ChecksArgumentCountsAgainstTheTable) {
  const MethodCase& c = GetParam();
  io_connect_t connect = open();
  // The arrays are at least as large as the largest count in the cases, such as 3 scalars out of
  // 4. Wrong counts can be passed without reading past the end.
  uint64_t input[4] = {40, 2, 0, 0};
  uint8_t structIn[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint64_t output[4] = {};
  uint8_t structOut[8] = {};
  // The call writes the actual sizes back, so it gets copies and the case's values stay as they
  // were.
  uint32_t outputCount = c.scalarsOut;
  size_t structOutSize = c.structOut;
  EXPECT_EQ(IOConnectCallMethod(connect, c.selector, input, c.scalarsIn, structIn, c.structIn,
                                output, &outputCount, structOut, &structOutSize),
            c.expected);
  if (c.expected == kIOReturnSuccess && c.selector == 0) {
    EXPECT_EQ(output[0], 42u);
  }
  if (c.expected == kIOReturnSuccess && c.selector == 1) {
    // Room for 8 with 5 bytes in gives 5 bytes, starting with 5. Room for 3 with 8 bytes in gives
    // 3 bytes, starting with 8.
    EXPECT_EQ(structOutSize, std::min(c.structIn, c.structOut));
    EXPECT_EQ(structOut[0], structIn[c.structIn - 1]);
  }
  IOServiceClose(connect);
}

// Fixed counts must match exactly, so extra output room is refused just like a missing input.
// Selector 2 is the first one past the two-row table. The names become part of the test names and
// must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Methods, UserClientMethodTest,
    testing::Values(MethodCase{"ScalarsAsTabled", 0, 2, 0, 1, 0, kIOReturnSuccess},
                    MethodCase{"OneScalarTooFew", 0, 1, 0, 1, 0, kIOReturnBadArgument},
                    MethodCase{"OneScalarTooMany", 0, 3, 0, 1, 0, kIOReturnBadArgument},
                    MethodCase{"RoomForTwoOutputs", 0, 2, 0, 2, 0, kIOReturnBadArgument},
                    MethodCase{"StructureToScalarMethod", 0, 2, 4, 1, 0, kIOReturnBadArgument},
                    MethodCase{"VariableStructures", 1, 0, 5, 0, 8, kIOReturnSuccess},
                    MethodCase{"ShortStructureRoom", 1, 0, 8, 0, 3, kIOReturnSuccess},
                    MethodCase{"ScalarToStructureMethod", 1, 1, 5, 0, 8, kIOReturnBadArgument},
                    MethodCase{"SelectorPastTheTable", 2, 0, 0, 0, 0, kIOReturnUnsupported}),
    [](const testing::TestParamInfo<MethodCase>& info) { return info.param.name; });

TEST_F(UserClientTest, Methods_ScalarAndStructureForms) {
  io_connect_t connect = open();
  const uint64_t input[2] = {1000, 24};
  uint64_t output = 0;
  uint32_t outputCount = 1;
  EXPECT_EQ(IOConnectCallScalarMethod(connect, 0, input, 2, &output, &outputCount),
            kIOReturnSuccess);
  EXPECT_EQ(output, 1024u);
  EXPECT_EQ(outputCount, 1u);
  const char text[3] = {'a', 'b', 'c'};
  char reversed[8] = {};
  size_t reversedSize = sizeof reversed;
  EXPECT_EQ(IOConnectCallStructMethod(connect, 1, text, sizeof text, reversed, &reversedSize),
            kIOReturnSuccess);
  EXPECT_EQ(reversedSize, 3u);
  EXPECT_EQ(std::string(reversed, reversedSize), "cba");
  // The structure form sends no scalars, while selector 0 wants two and no structure.
  EXPECT_EQ(IOConnectCallStructMethod(connect, 0, text, sizeof text, reversed, &reversedSize),
            kIOReturnBadArgument);
  IOServiceClose(connect);
}

TEST_F(UserClientTest, Memory_MappedPagesAreTheKernelsBuffer) {
  io_connect_t connect = open();
  mach_vm_address_t address = 0;
  mach_vm_size_t size = 0;
  ASSERT_EQ(IOConnectMapMemory64(connect, 0, mach_task_self(), &address, &size, kIOMapAnywhere),
            kIOReturnSuccess);
  EXPECT_EQ(size, 64u);
  auto* kernel = static_cast<uint8_t*>(driver_->buffer->getBytesNoCopy());
  auto* user = reinterpret_cast<uint8_t*>(address);
  // Two addresses for the same memory: a write through either one must show through the other, as
  // the next steps check in both directions.
  EXPECT_NE(user, kernel);
  const uint8_t written[4] = {0xDE, 0xAD, 0xBE, 0xEF};
  // Offset 60 plus 4 bytes ends exactly at 64, so this also covers the end of the mapping.
  driver_->buffer->writeBytes(60, written, sizeof written);
  EXPECT_EQ(std::memcmp(user + 60, written, sizeof written), 0);
  user[0] = 0x5A;
  EXPECT_EQ(kernel[0], 0x5A);

  // clientMemoryForType accepts type 0 alone. The unmap below still uses address, so the refused
  // call has to leave it unchanged.
  EXPECT_EQ(IOConnectMapMemory64(connect, 3, mach_task_self(), &address, &size, kIOMapAnywhere),
            kIOReturnBadArgument);
  EXPECT_EQ(IOConnectUnmapMemory64(connect, 0, mach_task_self(), address), kIOReturnSuccess);
  // The mapping went with the first unmap, so a second one finds nothing at that address.
  EXPECT_EQ(IOConnectUnmapMemory64(connect, 0, mach_task_self(), address), kIOReturnBadArgument);
  IOServiceClose(connect);
}

TEST_F(UserClientTest, NotificationPort_KernelMessagesArriveInOrder) {
  io_connect_t connect = open();
  Received received;
  // The context points at a local variable and has no retain callback. The port is therefore
  // invalidated before received goes out of scope.
  CFMachPortContext context{0, &received, nullptr, nullptr, nullptr};
  CFMachPortRef port = CFMachPortCreate(kCFAllocatorDefault, Received::callback, &context, nullptr);
  CFRunLoopSourceRef source = CFMachPortCreateRunLoopSource(kCFAllocatorDefault, port, 0);
  CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
  ASSERT_EQ(IOConnectSetNotificationPort(connect, 0, CFMachPortGetPort(port), 0), kIOReturnSuccess);
  // All five messages are queued before the run loop first turns, so the test also covers their
  // order in the queue.
  for (uint32_t value = 1; value <= 5; ++value) EXPECT_EQ(driver_->send(value), MACH_MSG_SUCCESS);
  // Stops as soon as five values are in. The limit of ten passes, each without waiting, turns a
  // lost message into a failure and not a hang.
  for (int pass = 0; pass < 10 && received.values.size() < 5; ++pass) {
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
  }
  EXPECT_EQ(received.values, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(received.ports, std::vector<mach_port_t>(5, CFMachPortGetPort(port)));
  CFMachPortInvalidate(port);
  CFRelease(source);
  CFRelease(port);
  IOServiceClose(connect);
}

// Appends two entries per message, the type and then the argument as a plain number, so a single
// vector shows both the order and the contents.
void recordMessage(void* refcon, io_service_t, uint32_t messageType, void* argument) {
  auto* messages = static_cast<std::vector<uint64_t>*>(refcon);
  messages->push_back(messageType);
  messages->push_back(reinterpret_cast<uintptr_t>(argument));
}

TEST_F(UserClientTest, Interest_TheDriversMessagesReachTheCallback) {
  IONotificationPortRef port = IONotificationPortCreate(kIOMasterPortDefault);
  std::vector<uint64_t> messages;
  io_object_t notification = 0;
  ASSERT_EQ(IOServiceAddInterestNotification(port, service_, kIOGeneralInterest, recordMessage,
                                             &messages, &notification),
            kIOReturnSuccess);
  // The 7 is carried as a value in the pointer and is not an address to follow. The second message
  // gives no argument and is recorded as 0.
  driver_->messageClients(0xE0001234, reinterpret_cast<void*>(uintptr_t{7}));
  driver_->messageClients(0xE0005678);
  // The messages were sent before this source was added. They wait at the notification port until
  // the run loop serves it.
  CFRunLoopAddSource(CFRunLoopGetCurrent(), IONotificationPortGetRunLoopSource(port),
                     kCFRunLoopDefaultMode);
  for (int pass = 0; pass < 4; ++pass) CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
  EXPECT_EQ(messages, (std::vector<uint64_t>{0xE0001234, 7, 0xE0005678, 0}));
  IOObjectRelease(notification);
  // Releasing the notification ended the interest, so this message must not add to the four
  // entries.
  driver_->messageClients(0xE0009999);
  CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
  EXPECT_EQ(messages.size(), 4u);
  CFRunLoopRemoveSource(CFRunLoopGetCurrent(), IONotificationPortGetRunLoopSource(port),
                        kCFRunLoopDefaultMode);
  IONotificationPortDestroy(port);
}

TEST_F(UserClientTest, TaskDeath_ClosesTheConnectionAndLaterSendsFail) {
  mach_port_t task = platform::kernel::tasks::create();
  ASSERT_NE(task, MACH_PORT_NULL);
  // The connection belongs to the new task, so its end closes the connection while the test
  // process lives on.
  io_connect_t connect = open(task);
  // The null context is harmless because this port gets no run loop source, so the callback does
  // not run. The first send succeeds by queuing its message.
  CFMachPortRef port = CFMachPortCreate(kCFAllocatorDefault, Received::callback, nullptr, nullptr);
  ASSERT_EQ(IOConnectSetNotificationPort(connect, 0, CFMachPortGetPort(port), 0), kIOReturnSuccess);
  EXPECT_EQ(driver_->send(1), MACH_MSG_SUCCESS);

  // The task's process ends: its ports go, then its connections.
  CFMachPortInvalidate(port);
  CFRelease(port);
  platform::kernel::tasks::terminate(task);
  EXPECT_EQ(gDeaths.load(), 1);
  EXPECT_EQ(gCloses.load(), 1);
  EXPECT_TRUE(clientClasses().empty());
  // The driver still holds the right it was given, but the receiving port is gone, so the send
  // reports a dead destination.
  EXPECT_EQ(driver_->send(2), MACH_SEND_INVALID_DEST);

  // The test's connection handle can still be closed, but the client has already been closed by
  // the task's death. gCloses therefore stays at 1.
  EXPECT_EQ(IOServiceClose(connect), kIOReturnSuccess);
  EXPECT_EQ(gCloses.load(), 1);
  io_connect_t again = 0;
  // A terminated task is refused in the same way as a null one.
  EXPECT_EQ(IOServiceOpen(service_, task, 0, &again), kIOReturnBadArgument);
}

}  // namespace
