// The IOKit holders over the real kernel driver on a simulated QK20:
// registry reads of every type, child lookup, the user-client connection,
// its methods and notification port, shared memory, a dead service, and
// balanced IOKit references.
#include <CAException.h>
#include <CoreAudio/AudioServerPlugIn.h>
#include <IOKit/IOKitKeys.h>
#include <IOKit/IOKitLib.h>
#include <PlatformCF/CFOwned.h>
#include <libkern/c++/OSBoolean.h>
#include <libkern/c++/OSNumber.h>
#include <libkern/c++/OSString.h>
#include <mach/mach.h>

#include <cstring>
#include <functional>
#include <string>

#include "KextHarness.h"
#include "USDStatusBlock.h"
#include "VQUSBAudioIOKitIterator.h"
#include "VQUSBAudioIOKitObject.h"

namespace {

using kext_test::runAdvancing;

// Method selectors that the tests send through Call. kOpen is a step of its own: OpenConnection
// makes the connection, and kOpen then asks the driver for the device, which it grants to one
// client at a time.
constexpr UInt32 kOpen = 0;
constexpr UInt32 kClose = 1;
constexpr UInt32 kStartHardware = 2;
constexpr UInt32 kStopHardware = 3;
constexpr UInt32 kSetControlValue = 5;

// The static vector owns the strings, so the returned reference stays valid after the call and the
// caller must not release it.
CFStringRef Key(const char* text) {
  static std::vector<platform::cf::CFOwned<CFStringRef>> keys;
  keys.emplace_back(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8));
  return keys.back().get();
}

// Copies the characters out, so the result outlives the CFString. The buffer holds 255 bytes of
// UTF-8 and the terminator, enough for the short texts used here.
std::string Text(CFStringRef string) {
  char buffer[256] = {};
  CFStringGetCString(string, buffer, sizeof buffer, kCFStringEncodingUTF8);
  return buffer;
}

class IOKitObjectTest : public kext_test::QK20DriverTest {
 protected:
  // The mapped rings are compared with the streams' own buffers, which the
  // recording streams hand out.
  IOKitObjectTest() { recordStreams = true; }
  // The base class goes first, because the lookup needs its driver to be registered.
  // IOServiceGetMatchingServices consumes the matching dictionary, so nothing releases it here.
  void SetUp() override {
    QK20DriverTest::SetUp();
    io_iterator_t services = 0;
    ASSERT_EQ(IOServiceGetMatchingServices(kIOMasterPortDefault,
                                           IOServiceMatching("VelmorUSBAudioDevice3"), &services),
              kIOReturnSuccess);
    // The reference from IOIteratorNext belongs to the fixture and does not depend on the
    // iterator, which can go at once.
    service = IOIteratorNext(services);
    IOObjectRelease(services);
    ASSERT_NE(service, 0u);
  }
  // Gives back the fixture's reference before the base class tears down. The check covers a SetUp
  // that stopped before it found a service.
  void TearDown() override {
    if (service) IOObjectRelease(service);
    QK20DriverTest::TearDown();
  }
  // A holder of its own reference to the device service.
  VQUSBAudioIOKitObject Holder() const {
    // The holder takes over one reference and gives it back when destroyed. Without this retain it
    // would give back the fixture's own.
    IOObjectRetain(service);
    return VQUSBAudioIOKitObject(service);
  }
  // Sends scalar inputs only; the arguments after them are null or zero. The call runs inside
  // runAdvancing and hands its result out through the captured variable.
  static kern_return_t Call(VQUSBAudioIOKitObject& holder, UInt32 selector,
                            std::vector<UInt64> inputs = {}) {
    // Starts as an error, so a call that never ran cannot pass for a success.
    kern_return_t result = kIOReturnError;
    runAdvancing([&] {
      result = holder.CallMethod(selector, inputs.data(), UInt32(inputs.size()), nullptr, 0,
                                 nullptr, nullptr, nullptr, nullptr);
    });
    return result;
  }

  // One owned reference, zero until SetUp has found the service. Tests that need another holder
  // get it from Holder, which retains first.
  io_service_t service = 0;
};

// Sets one property of each kind and then runs each reader over all of them, so a reader is also
// tried on the types it must refuse.
TEST_F(IOKitObjectTest, TypedReads_AnswerOnlyTheirTypeAndLeaveTheOutputOtherwise) {
  OSArray* array = kext_test::numberArray({1, 2});
  OSDictionary* dictionary = OSDictionary::withCapacity(1);
  dictionary->setObject("inner", kOSBooleanTrue);
  driver->setProperty("t bool", kOSBooleanTrue);
  driver->setProperty("t zero", 0ull, 32);
  // As a signed 32-bit number this is -2, which shows which readers keep the sign and which do
  // not.
  driver->setProperty("t signed", 0xFFFFFFFEull, 32);
  // Needs 33 bits: 4294967296 + 32768 = 4295000064. A 32-bit read keeps the low half, 0x8000 or
  // 32768.
  driver->setProperty("t wide", 0x100008000ull, 64);
  // 98304 as an integer, and 1.5 when the low 16 bits are taken as the fraction, since 98304 /
  // 65536 = 1.5.
  driver->setProperty("t fixed", 0x00018000ull, 32);
  driver->setProperty("t text", "QK");
  driver->setProperty("t array", array);
  driver->setProperty("t dictionary", dictionary);
  // The driver's property table holds its own references to both containers, so the test's can go.
  array->release();
  dictionary->release();

  VQUSBAudioIOKitObject holder = Holder();
  // The order here fixes the columns of the answer lists below. A key added or moved needs the
  // same change in each list.
  const char* keys[] = {"t bool", "t zero",  "t signed",     "t wide",   "t fixed",
                        "t text", "t array", "t dictionary", "t missing"};
  // Each read's answer per key, "-" where it must answer false and leave
  // its output as it was.
  struct Read {
    const char* name;
    std::function<std::string(CFStringRef)> read;
    // One entry per key, in the order of keys. The loop indexes it without a bounds check, so a
    // shorter list would be read past its end.
    std::vector<std::string> answers;
  };
  // Only turns a refusal into "-". That the output kept its old value is checked inside the
  // readers, by the value they set beforehand.
  auto untouched = [](bool ok, const std::string& value) { return ok ? value : "-"; };
  const Read reads[] = {
      {"bool",
       [&](CFStringRef key) {
         // Numbers answer here too: zero reads as false and the other three as true. Text and
         // containers are refused, and so is the missing key.
         bool value = false;
         bool ok = holder.CopyProperty_bool(key, value);
         return untouched(ok, value ? "1" : "0");
       },
       {"1", "0", "1", "1", "1", "-", "-", "-", "-"}},
      {"SInt32",
       [&](CFStringRef key) {
         // No property holds 7, so a 7 that is still there after a refusal shows that the output
         // was not written.
         SInt32 value = 7;
         bool ok = holder.CopyProperty_SInt32(key, value);
         EXPECT_TRUE(ok || value == 7);
         return untouched(ok, std::to_string(value));
       },
       {"-", "0", "-2", "32768", "98304", "-", "-", "-", "-"}},
      {"UInt32",
       [&](CFStringRef key) {
         // The bits that SInt32 reads as -2 come back as 4294967294, while the boolean is refused
         // although CopyProperty_bool accepts numbers.
         UInt32 value = 7;
         bool ok = holder.CopyProperty_UInt32(key, value);
         EXPECT_TRUE(ok || value == 7);
         return untouched(ok, std::to_string(value));
       },
       {"-", "0", "4294967294", "32768", "98304", "-", "-", "-", "-"}},
      {"UInt64",
       [&](CFStringRef key) {
         UInt64 value = 7;
         bool ok = holder.CopyProperty_UInt64(key, value);
         EXPECT_TRUE(ok || value == 7);
         return untouched(ok, std::to_string(value));
       },
       // A 32-bit registry number is signed: it widens as -2.
       {"-", "0", "18446744073709551614", "4295000064", "98304", "-", "-", "-", "-"}},
      {"Fixed32",
       [&](CFStringRef key) {
         // Signed with 16 fraction bits, taken from the low 32 bits: "t wide" gives 32768 / 65536
         // = 0.5 and "t signed" gives -2 / 65536, printed as -0.000031.
         Float32 value = 7;
         bool ok = holder.CopyProperty_Fixed32(key, value);
         EXPECT_TRUE(ok || value == 7);
         return untouched(ok, std::to_string(value));
       },
       {"-", "0.000000", "-0.000031", "0.500000", "1.500000", "-", "-", "-", "-"}},
      {"Fixed64",
       [&](CFStringRef key) {
         // Signed with 32 fraction bits: "t wide" is 1 + 32768 / 4294967296, printed as 1.000008.
         // "t signed" is -2 / 4294967296, too small for six decimals but still negative, hence
         // "-0.000000".
         Float64 value = 7;
         bool ok = holder.CopyProperty_Fixed64(key, value);
         EXPECT_TRUE(ok || value == 7);
         return untouched(ok, std::to_string(value));
       },
       {"-", "0.000000", "-0.000000", "1.000008", "0.000023", "-", "-", "-", "-"}},
      {"CFString",
       [&](CFStringRef key) {
         // A successful read hands over a reference, so the text is copied out before the release.
         CFStringRef value = nullptr;
         bool ok = holder.CopyProperty_CFString(key, value);
         std::string text = ok ? Text(value) : "-";
         if (value) CFRelease(value);
         return text;
       },
       {"-", "-", "-", "-", "-", "QK", "-", "-", "-"}},
      {"CACFString",
       [&](CFStringRef key) {
         // The false tells the holder not to release the literal. A refused read must leave "kept"
         // in place, unlike the static read in the DeviceUID test, which empties its holder.
         CACFString value(CFSTR("kept"), false);
         bool ok = holder.CopyProperty_CACFString(key, value);
         EXPECT_TRUE(ok || Text(value.GetCFString()) == "kept");
         return ok ? Text(value.GetCFString()) : "-";
       },
       {"-", "-", "-", "-", "-", "QK", "-", "-", "-"}},
      {"CFArray",
       [&](CFStringRef key) {
         // The count is taken before the release, since this may be the last reference to the
         // array.
         CFArrayRef value = nullptr;
         bool ok = holder.CopyProperty_CFArray(key, value);
         std::string count = ok ? std::to_string(CFArrayGetCount(value)) : "-";
         if (value) CFRelease(value);
         return count;
       },
       {"-", "-", "-", "-", "-", "-", "2", "-", "-"}},
      {"CACFArray",
       [&](CFStringRef key) {
         // The holder starts empty, so it must be valid exactly when the read succeeded.
         CACFArray value;
         bool ok = holder.CopyProperty_CACFArray(key, value);
         EXPECT_EQ(ok, value.IsValid());
         return ok ? std::to_string(CFArrayGetCount(value.GetCFArray())) : "-";
       },
       {"-", "-", "-", "-", "-", "-", "2", "-", "-"}},
      {"CFDictionary",
       [&](CFStringRef key) {
         CFDictionaryRef value = nullptr;
         bool ok = holder.CopyProperty_CFDictionary(key, value);
         std::string count = ok ? std::to_string(CFDictionaryGetCount(value)) : "-";
         if (value) CFRelease(value);
         return count;
       },
       {"-", "-", "-", "-", "-", "-", "-", "1", "-"}},
      {"CACFDictionary",
       [&](CFStringRef key) {
         CACFDictionary value;
         bool ok = holder.CopyProperty_CACFDictionary(key, value);
         EXPECT_EQ(ok, value.IsValid());
         return ok ? std::to_string(CFDictionaryGetCount(value.GetCFDictionary())) : "-";
       },
       {"-", "-", "-", "-", "-", "-", "-", "1", "-"}},
      {"CFType",
       [&](CFStringRef key) {
         // Takes whatever type is stored, so only the missing key is refused.
         CFTypeRef value = nullptr;
         bool ok = holder.CopyProperty_CFType(key, value);
         if (value) CFRelease(value);
         return untouched(ok, "+");
       },
       {"+", "+", "+", "+", "+", "+", "+", "+", "-"}},
      {"CACFType",
       [&](CFStringRef key) {
         CACFType value;
         bool ok = holder.CopyProperty_CACFType(key, value);
         return untouched(ok && value.IsValid(), "+");
       },
       {"+", "+", "+", "+", "+", "+", "+", "+", "-"}},
      {"HasProperty",
       [&](CFStringRef key) { return untouched(holder.HasProperty(key), "+"); },
       {"+", "+", "+", "+", "+", "+", "+", "+", "-"}},
  };
  // 15 readers over 9 keys make 135 checks. The message names the reader and the key, as the
  // values alone would not tell them apart.
  for (const Read& read : reads) {
    for (size_t k = 0; k < std::size(keys); ++k) {
      EXPECT_EQ(read.read(Key(keys[k])), read.answers[k]) << read.name << " of " << keys[k];
    }
  }
}

// The property changes in the driver between two reads through the same holder. The second must
// see the new 5, so a holder may not answer from the copy it read first.
TEST_F(IOKitObjectTest, EveryReadReloadsTheRegistry) {
  VQUSBAudioIOKitObject holder = Holder();
  UInt32 value = 0;
  ASSERT_TRUE(holder.CopyProperty_UInt32(CFSTR("clock source"), value));
  driver->setProperty("clock source", 5ull, 32);
  ASSERT_TRUE(holder.CopyProperty_UInt32(CFSTR("clock source"), value));
  EXPECT_EQ(value, 5u);
  // The caller owns the returned dictionary and releases it below.
  CFDictionaryRef all = holder.CopyProperties();
  ASSERT_NE(all, nullptr);
  EXPECT_TRUE(CFDictionaryContainsKey(all, CFSTR("device UID")));
  CFRelease(all);
}

// The static form works on a bare service without a holder object. A property of another type or a
// missing key leaves the output empty instead of unchanged.
TEST_F(IOKitObjectTest, DeviceUID_StaticReadFillsOrEmptiesTheHolder) {
  CACFString uid;
  VQUSBAudioIOKitObject::CopyProperty_CACFString(service, CFSTR("device UID"), uid);
  ASSERT_TRUE(uid.IsValid());
  EXPECT_EQ(Text(uid.GetCFString()), kext_test::stringProperty(driver, "device UID"));
  // "clock source" is a number, so a string read fails and must clear the UID read just before.
  VQUSBAudioIOKitObject::CopyProperty_CACFString(service, CFSTR("clock source"), uid);
  EXPECT_FALSE(uid.IsValid());
  // Filled again because the read above has emptied it. With an empty holder the missing key would
  // prove nothing.
  uid.Set(CFStringCreateWithCString(nullptr, "old", kCFStringEncodingUTF8));
  VQUSBAudioIOKitObject::CopyProperty_CACFString(service, CFSTR("no such key"), uid);
  EXPECT_FALSE(uid.IsValid());
}

// The lookup returns an owned reference or zero, so its result can go straight into a holder,
// which then gives it back.
TEST_F(IOKitObjectTest, ChildByClassName_FindsDirectChildrenOnly) {
  VQUSBAudioIOKitObject engine(
      VQUSBAudioIOKitObject::CopyChildByClassName(service, "VelmorUSBAudioEngine3"));
  ASSERT_TRUE(engine.IsValid());
  EXPECT_TRUE(engine.ConformsTo("VelmorUSBAudioEngine3"));
  // A count of 1 means the holder has the only user reference: the search kept none for itself.
  EXPECT_EQ(IOObjectGetUserRetainCount(engine.GetObject()), 1u);
  // The streams sit below the engine, not below the device.
  EXPECT_EQ(VQUSBAudioIOKitObject::CopyChildByClassName(service, "RecordingStream"), 0u);
  VQUSBAudioIOKitObject stream(
      VQUSBAudioIOKitObject::CopyChildByClassName(engine.GetObject(), "RecordingStream"));
  ASSERT_TRUE(stream.IsValid());
  // The first in the plane's order.
  VQUSBAudioIOKitIterator children(engine.GetObject(), kIOServicePlane);
  VQUSBAudioIOKitObject first(children.Next());
  EXPECT_TRUE(stream.IsEqualTo(first.GetObject()));
  // A zero parent is answered with zero, the same as a class that no child has.
  EXPECT_EQ(VQUSBAudioIOKitObject::CopyChildByClassName(0, "IOService"), 0u);
  EXPECT_EQ(VQUSBAudioIOKitObject::CopyChildByClassName(service, "NoSuchClass"), 0u);
}

// Counts are compared with the value at the start, because the fixture already holds a reference
// of its own.
TEST_F(IOKitObjectTest, ReferenceCounts_Balance) {
  const uint32_t before = IOObjectGetUserRetainCount(service);
  {
    VQUSBAudioIOKitObject holder = Holder();
    EXPECT_EQ(IOObjectGetUserRetainCount(service), before + 1);
    VQUSBAudioIOKitObject copy(holder);
    EXPECT_EQ(IOObjectGetUserRetainCount(service), before + 2);
    VQUSBAudioIOKitObject assigned;
    // Assigning from another holder takes a further reference, as copy construction does: three
    // holders, three references above the start.
    assigned = copy;
    EXPECT_EQ(IOObjectGetUserRetainCount(service), before + 3);
    // CopyObject gives the caller a reference of its own, which the holder will not release.
    io_object_t owned = holder.CopyObject();
    EXPECT_EQ(IOObjectGetUserRetainCount(service), before + 4);
    IOObjectRelease(owned);
    assigned.Release();
    EXPECT_FALSE(assigned.IsValid());
    // From 4 above the start, the release of owned and the one by assigned leave 2, for holder and
    // copy.
    EXPECT_EQ(IOObjectGetUserRetainCount(service), before + 2);
    UInt32 value = 0;
    holder.CopyProperty_UInt32(CFSTR("clock source"), value);
    // The connection is deliberately left open at the end of the scope, so the final count also
    // covers a holder destroyed while connected.
    holder.OpenConnection(0);
    UInt32 size = 0;
    holder.ReleaseMemory(holder.MapMemory(0, kIOMapAnywhere, size), 0);
  }
  EXPECT_EQ(IOObjectGetUserRetainCount(service), before);

  // Kept outside the scope so that the count can still be asked for once the holders are gone.
  io_iterator_t iteratorName = 0;
  {
    VQUSBAudioIOKitIterator children(service, kIOServicePlane);
    iteratorName = children.GetIterator();
    VQUSBAudioIOKitIterator copy(children);
    // Both holders share one iterator, each with its own reference.
    EXPECT_EQ(IOObjectGetUserRetainCount(iteratorName), 2u);
    VQUSBAudioIOKitObject child;
    // The assignment takes over the reference that Next returns. At the end of the children the
    // holder becomes invalid, which ends the loop.
    while ((child = children.Next()).IsValid()) {
    }
  }
  EXPECT_EQ(IOObjectGetUserRetainCount(iteratorName), 0u);
  {
    // A borrowed iterator is left to its owner.
    VQUSBAudioIOKitIterator matching(IOServiceMatching("VelmorUSBAudioDevice3"));
    // The false marks the iterator as borrowed. If this holder or its copy gave back a reference
    // that it had not taken, the owner's release would come too late.
    VQUSBAudioIOKitIterator borrowed(matching.GetIterator(), false);
    VQUSBAudioIOKitIterator copy(borrowed);
    iteratorName = matching.GetIterator();
    VQUSBAudioIOKitObject found(borrowed.Next());
    EXPECT_TRUE(found.IsEqualTo(service));
  }
  EXPECT_EQ(IOObjectGetUserRetainCount(iteratorName), 0u);
}

// Follows one holder through its whole life: calls without a connection, a repeated open, methods,
// a repeated close and a second connection.
TEST_F(IOKitObjectTest, Connection_OpensOnceCallsMethodsAndReopens) {
  VQUSBAudioIOKitObject holder = Holder();
  EXPECT_FALSE(holder.IsConnectionOpen());
  // Without a connection the holder answers with this code itself; there is no user client to ask.
  EXPECT_EQ(Call(holder, kOpen), kAudioHardwareNotRunningError);
  holder.OpenConnection(0);
  ASSERT_TRUE(holder.IsConnectionOpen());
  holder.OpenConnection(0);
  EXPECT_EQ(Call(holder, kOpen), kIOReturnSuccess);
  EXPECT_EQ(Call(holder, kStartHardware), kIOReturnSuccess);
  EXPECT_EQ(Call(holder, kStopHardware), kIOReturnSuccess);
  // One connection only: a second open would have been refused as exclusive.
  EXPECT_EQ(Call(holder, kClose), kIOReturnSuccess);
  holder.CloseConnection();
  EXPECT_FALSE(holder.IsConnectionOpen());
  // Closing again is harmless, so cleanup code need not check first.
  holder.CloseConnection();
  EXPECT_EQ(Call(holder, kOpen), kAudioHardwareNotRunningError);
  // A new connection starts without the device open, so kOpen has to be sent again.
  holder.OpenConnection(0);
  EXPECT_EQ(Call(holder, kOpen), kIOReturnSuccess);
}

// Even the same service counts as a new object: the old connection goes, and the caller has to
// open another.
TEST_F(IOKitObjectTest, AssigningANewObject_ClosesTheConnectionFirst) {
  VQUSBAudioIOKitObject holder = Holder();
  holder.OpenConnection(0);
  ASSERT_EQ(Call(holder, kOpen), kIOReturnSuccess);
  // Assigning a bare service takes over a reference, so one is added for the holder.
  IOObjectRetain(service);
  holder = service;
  EXPECT_FALSE(holder.IsConnectionOpen());
  EXPECT_TRUE(holder.IsServiceAlive());
  // The closed connection gave its open back, so another one may open.
  VQUSBAudioIOKitObject other = Holder();
  // kClose was never sent on the first connection. Closing the connection alone has to free the
  // device, or this exclusive open would be refused.
  other.OpenConnection(0);
  EXPECT_EQ(Call(other, kOpen), kIOReturnSuccess);
}

// An empty holder ignores the request quietly, while a service that refuses it must raise a
// CAException. Callers with a valid holder therefore have to be ready to catch.
TEST_F(IOKitObjectTest, OpenOnAnEmptyHolder_DoesNothing_AndAFailedOpenThrows) {
  VQUSBAudioIOKitObject empty;
  empty.OpenConnection(0);
  EXPECT_FALSE(empty.IsConnectionOpen());
  // The engine names no user client.
  VQUSBAudioIOKitObject holder(
      VQUSBAudioIOKitObject::CopyChildByClassName(service, "VelmorUSBAudioEngine3"));
  ASSERT_TRUE(holder.IsValid());
  try {
    holder.OpenConnection(0);
    // Reached only if OpenConnection returned without throwing.
    ADD_FAILURE() << "the engine opened a connection";
  } catch (const CAException& exception) {
    EXPECT_NE(exception.GetError(), 0);
  }
  EXPECT_FALSE(holder.IsConnectionOpen());
}

// Registers a port, changes the sample rate through the connection and looks for the message that
// the driver sends in answer.
TEST_F(IOKitObjectTest, NotificationPort_ReceivesTheDriversMessages) {
  mach_port_t port = MACH_PORT_NULL;
  mach_port_allocate(mach_task_self(), MACH_PORT_RIGHT_RECEIVE, &port);
  // The receive right alone is not enough: the driver needs a send right to post to the port.
  mach_port_insert_right(mach_task_self(), port, port, MACH_MSG_TYPE_MAKE_SEND);
  VQUSBAudioIOKitObject holder = Holder();
  holder.SetConnectionNotificationPort(0, port, nullptr);  // no connection: nothing
  holder.OpenConnection(0);
  holder.SetConnectionNotificationPort(0, port, nullptr);
  ASSERT_EQ(Call(holder, kOpen), kIOReturnSuccess);
  ASSERT_EQ(Call(holder, kSetControlValue, {kU2KControlSampleRate, 44100}), kIOReturnSuccess);
  auto received = kext_test::receivedNotifications(port);
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.front().first, 1u);
  // Takes the port back from the driver before it is destroyed, so no message is sent to a dead
  // name.
  holder.SetConnectionNotificationPort(0, MACH_PORT_NULL, nullptr);
  mach_port_destroy(mach_task_self(), port);
}

// Writes on the kernel side and reads through the mapping, which tells shared memory from a copy
// made when it was mapped.
TEST_F(IOKitObjectTest, MapMemory_StatusBlockAndRingsAreTheKernelsOwn) {
  VQUSBAudioIOKitObject holder = Holder();
  // An arbitrary value. A mapping that fails must leave it as it is.
  UInt32 size = 99;
  EXPECT_EQ(holder.MapMemory(0, kIOMapAnywhere, size), nullptr) << "no connection";
  EXPECT_EQ(size, 99u);
  holder.OpenConnection(0);
  auto* status = static_cast<USDStatusBlock*>(holder.MapMemory(0, kIOMapAnywhere, size));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(size, 32u);
  USDStatusBlock* kernel = kext_test::statusBlockOf(driver);
  ASSERT_NE(kernel, nullptr);
  // Written after the mapping was made, so a snapshot would not show it.
  kernel->inputWritePosition = 1234;
  EXPECT_EQ(status->inputWritePosition, 1234u);
  const std::vector<RecordingStream*> streams = RecordingStream::streams();
  ASSERT_EQ(streams.size(), 2u);
  for (UInt32 type : {1u, 2u}) {
    // The input ring is the second stream's, the output ring the first's.
    IOBufferMemoryDescriptor* ring = streams[type == 1 ? 1 : 0]->ring();
    void* mapped = holder.MapMemory(type, kIOMapAnywhere, size);
    ASSERT_NE(mapped, nullptr) << type;
    EXPECT_EQ(size, ring->getLength()) << type;
    // Each ring gets its own mark, 0x41 for type 1 and 0x42 for type 2, so a mapping of the wrong
    // ring would be noticed.
    static_cast<UInt8*>(ring->getBytesNoCopy())[3] = UInt8(0x40 + type);
    EXPECT_EQ(static_cast<UInt8*>(mapped)[3], 0x40 + type) << type;
    // The release names the same type that the memory was mapped with.
    holder.ReleaseMemory(mapped, type);
  }
  holder.ReleaseMemory(status, 0);
  // A null address is accepted, so the result of a failed mapping can be passed on unchecked.
  holder.ReleaseMemory(nullptr, 0);
}

// The holder is told of the end although the simulated device is still there. From then on it
// answers by itself, with null or an error code and without an exception, even though its
// connection had been opened.
TEST_F(IOKitObjectTest, DeadService_GivesNullMappingsAndStop) {
  VQUSBAudioIOKitObject holder = Holder();
  holder.OpenConnection(0);
  holder.ServiceWasTerminated();
  EXPECT_FALSE(holder.IsServiceAlive());
  UInt32 size = 99;
  EXPECT_EQ(holder.MapMemory(0, kIOMapAnywhere, size), nullptr);
  EXPECT_EQ(size, 99u);
  EXPECT_EQ(Call(holder, kOpen), kAudioHardwareNotRunningError);
}

// Here nobody tells the holder. The request still goes to the kernel, whose refusal comes back as
// an exception, in contrast to the null of the dead service above.
TEST_F(IOKitObjectTest, UnpluggedDevice_MappingThrowsTheKernelsCode) {
  VQUSBAudioIOKitObject holder = Holder();
  holder.OpenConnection(0);
  unplug(device);
  plugged.clear();
  UInt32 size = 99;
  try {
    holder.MapMemory(0, kIOMapAnywhere, size);
    ADD_FAILURE() << "a gone device mapped";
  } catch (const CAException& exception) {
    EXPECT_EQ(exception.GetError(), kIOReturnNotAttached);
  }
  EXPECT_EQ(size, 99u);
  // 1 merely stands for some port that is not null.
  EXPECT_THROW(holder.SetConnectionNotificationPort(0, 1, nullptr), CAException);
  // Clearing the port must work on a gone device, so that cleanup does not throw.
  EXPECT_NO_THROW(holder.SetConnectionNotificationPort(0, MACH_PORT_NULL, nullptr));
}

// A holder built from a dictionary has no service behind it and answers reads from that dictionary
// alone.
TEST_F(IOKitObjectTest, PropertiesDictionaryHolder_AnswersWithoutAService) {
  CFMutableDictionaryRef properties = CFDictionaryCreateMutable(
      nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  SInt32 number = 48000;
  CFNumberRef value = CFNumberCreate(nullptr, kCFNumberSInt32Type, &number);
  CFDictionarySetValue(properties, CFSTR("rate"), value);
  CFRelease(value);
  VQUSBAudioIOKitObject holder(properties);
  // The holder keeps its own reference, so the reads below still work after this release.
  CFRelease(properties);
  EXPECT_FALSE(holder.IsValid());
  EXPECT_FALSE(holder.IsServiceAlive());
  UInt32 rate = 0;
  EXPECT_TRUE(holder.CopyProperty_UInt32(CFSTR("rate"), rate));
  EXPECT_EQ(rate, 48000u);
  // Drops the stored properties. With no service to load them from again, the key is gone for
  // good.
  holder.PropertiesChanged();
  EXPECT_FALSE(holder.HasProperty(CFSTR("rate")));
}

}  // namespace
