/*
 * Runs the audio driver bundle inside a test process against simulated USB devices and reads back
 * what it did. SetUp moves the process to the virtual clock, loads the bundle and picks a stream
 * factory before a device is plugged in; TearDown unplugs the devices before it checks that no
 * recording stream is left. Calls that may wait on the virtual clock run inside runAdvancing,
 * which moves the clock meanwhile. Tests then judge the driver by the device's request log, by
 * registry properties and by Mach notifications.
 */
#include "KextHarness.h"

#include <IOKit/IOCatalogue.h>
#include <IOKit/IOKitLib.h>
#include <PlatformClock/PlatformClock.h>
#include <PlatformKernel/FaultInjection.h>
#include <PlatformKernel/KernelExtensions.h>
#include <PlatformKernel/PowerManagement.h>
#include <PlatformMach/PortReceiver.h>
#include <VelmorDeviceIds.h>
#include <dlfcn.h>
#include <libkern/c++/OSNumber.h>
#include <mach/mach.h>

#include <cstring>

#include "VelmorUSBAudioStreamFactory.h"

namespace clk = platform::clock;

namespace kext_test {

// The caller owns the returned array. The array retains each number, so the local reference is
// dropped at once.
OSArray* numberArray(const std::vector<UInt32>& values) {
  // With the extra one, an empty list still asks for a capacity of 1.
  OSArray* array = OSArray::withCapacity(static_cast<unsigned int>(values.size()) + 1);
  for (UInt32 value : values) {
    OSNumber* number = OSNumber::withNumber(value, 32);
    array->setObject(number);
    number->release();
  }
  return array;
}

namespace {

// A factory that answers each request with no stream, for tests that want neither recording nor
// isochronous streams.
VelmorUSBAudioStreamControl* noStream(UInt32, void*) {
  return nullptr;
}

// Looks the setter up in the bundle by name. The ASSERTs end only this helper: the failure is
// recorded, but the caller carries on.
void setStreamFactory(VelmorUSBAudioStreamFactoryFunction factory) {
  const std::string executable =
      std::string(VELMOR_KEXT_PATH) + "/Contents/MacOS/VelmorQuenhardtUSBAudio";
  // RTLD_NOLOAD gives a handle only for an image already in the process, so the bundle must be
  // loaded first.
  void* handle = dlopen(executable.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr) << executable;
  auto setFactory = reinterpret_cast<decltype(&VelmorUSBAudioSetStreamFactory)>(
      dlsym(handle, "VelmorUSBAudioSetStreamFactory"));
  ASSERT_NE(setFactory, nullptr);
  setFactory(factory, nullptr);
  // Drops just the reference that dlopen took above.
  dlclose(handle);
}

}  // namespace

// SetUp makes this choice anew for each test, so one from an earlier test does not carry over.
void installStreamFactory(bool recording) {
  setStreamFactory(recording ? RecordingStream::create : noStream);
}

// Hands over a null factory, which differs from noStream, a factory that returns null.
void useIsochronousStreams() {
  setStreamFactory(nullptr);
}

// Starts on clock source index 1, where makeQK20 starts on 0.
std::shared_ptr<sim::SimulatedUsbDevice> makeQK10(sim::AudioClass1Variant variant) {
  sim::UsbDeviceProfile profile = sim::audioClass1Device(variant, velmor_ids::kUsbVendorId);
  profile.productID = velmor_ids::kQK10ProductId;
  auto device = std::make_shared<sim::SimulatedUsbDevice>(profile);
  device->responder().setClockSourceNames({"Internal", "S/PDIF"});
  device->responder().setClockSourceIndex(1);
  device->responder().setSampleRate(48000);
  return device;
}

std::shared_ptr<sim::SimulatedUsbDevice> makeQK20(uint8_t initialConfiguration,
                                                  uint16_t releaseNumber) {
  sim::UsbDeviceProfile profile =
      sim::audioClass2Device(sim::AudioClass2Variant::Standard, velmor_ids::kUsbVendorId);
  profile.productID = velmor_ids::kQK20ProductId;
  profile.releaseNumber = releaseNumber;
  profile.initialConfiguration = initialConfiguration;
  auto device = std::make_shared<sim::SimulatedUsbDevice>(profile);
  // Clock 0x29 has two rate ranges, 44100 to 48000 and 88200 to 96000; clock 0x28 runs at 48000
  // with an empty list.
  device->responder().setClock(0x29, 48000, {{44100, 48000, 0}, {88200, 96000, 0}});
  device->responder().setClock(0x28, 48000, {});
  device->responder().setClockSourceNames({"Internal", "ADAT", "Word Clock"});
  device->responder().setClockSourceIndex(0);
  device->responder().setSampleRate(48000);
  return device;
}

// The pointer is borrowed, so a test must not use it once the driver has stopped. Null when the
// driver has no status buffer.
USDStatusBlock* statusBlockOf(VelmorUSBAudioDevice3* driver) {
  IOBufferMemoryDescriptor* buffer = driver->getBuffer(kUSDBufferStatus);
  if (!buffer) return nullptr;
  auto* block = static_cast<USDStatusBlock*>(buffer->getBytesNoCopy());
  buffer->release();  // the device keeps it from its start to its stop
  return block;
}

// Virtual time stands still unless something advances it, so a direct call that sleeps or waits
// for a timer would hang the test.
IOReturn startHardware(VelmorUSBAudioDevice3* driver) {
  IOReturn result = kIOReturnError;
  runAdvancing([&] { result = driver->startHardware(); });
  return result;
}

void stopHardware(VelmorUSBAudioDevice3* driver) {
  runAdvancing([&] { driver->stopHardware(); });
}

UInt64 currentFrame(VelmorUSBAudioDevice3* driver) {
  UInt64 frame = 0;
  runAdvancing([&] { frame = driver->getUSBDevice()->getFrameNumber(); }, 1000);
  return frame;
}

// Opens the driver as an application would. It takes the first matching service, so with several
// drivers running the choice follows the iterator's order. IOServiceGetMatchingServices consumes
// the matching dictionary, which is why it is not released here.
UserClientConnection::UserClientConnection() {
  io_iterator_t iterator = 0;
  if (IOServiceGetMatchingServices(kIOMasterPortDefault, IOServiceMatching("VelmorUSBAudioDevice3"),
                                   &iterator) != kIOReturnSuccess) {
    return;
  }
  service_ = IOIteratorNext(iterator);
  IOObjectRelease(iterator);
  // A failed open leaves connect_ at 0, which tells the destructor not to close it. The service
  // reference is kept and released there.
  if (service_ && IOServiceOpen(service_, mach_task_self(), 0, &connect_) != kIOReturnSuccess) {
    connect_ = 0;
  }
}

UserClientConnection::~UserClientConnection() {
  // Closing gives back the connection's starts, which stops the streams.
  if (connect_) runAdvancing([&] { IOServiceClose(connect_); });
  if (service_) IOObjectRelease(service_);
}

// Passes scalars in only; values that a selector returns cannot be read through this.
kern_return_t callScalarMethod(unsigned int connect, uint32_t selector,
                               const std::vector<uint64_t>& input) {
  kern_return_t result = kIOReturnError;
  runAdvancing([&] {
    result = IOConnectCallScalarMethod(connect, selector, input.data(),
                                       static_cast<uint32_t>(input.size()), nullptr, nullptr);
  });
  return result;
}

kern_return_t UserClientConnection::call(uint32_t selector, const std::vector<uint64_t>& input) {
  return callScalarMethod(connect_, selector, input);
}

// Returns the address in this task, or null on failure, in which case size is left untouched.
uint8_t* UserClientConnection::map(uint32_t type, uint64_t* size) {
  mach_vm_address_t address = 0;
  mach_vm_size_t bytes = 0;
  // The lookup enters the driver's command gate, which a timer tick may
  // hold while it waits on the virtual clock.
  const kern_return_t result = runAdvancing([&] {
    return IOConnectMapMemory64(connect_, type, mach_task_self(), &address, &bytes, kIOMapAnywhere);
  });
  if (result != kIOReturnSuccess) return nullptr;
  if (size) *size = bytes;
  return reinterpret_cast<uint8_t*>(address);
}

// The condition is tested before the clock moves, so one that already holds costs no time. Steps
// are 10 µs: with a limit of 1,000,000 ns and nothing else moving the clock, done is tested at the
// start and after each of 100 steps, the last time exactly at the limit.
bool advanceUntil(const std::function<bool()>& done, uint64_t limit) {
  const uint64_t end = clk::nowNanos() + limit;
  while (!done()) {
    if (clk::nowNanos() >= end) return false;
    clk::advance(10'000);
  }
  return true;
}

// Copies matching records in log order, whatever their result, so failed requests count too.
std::vector<sim::RequestRecord> requestsOf(const sim::SimulatedUsbDevice& device, uint8_t type,
                                           uint8_t request) {
  std::vector<sim::RequestRecord> found;
  for (const sim::RequestRecord& record :
       const_cast<sim::SimulatedUsbDevice&>(device).responder().log()) {
    if (record.setup.bmRequestType == type && record.setup.bRequest == request) {
      found.push_back(record);
    }
  }
  return found;
}

// GoogleTest finds this through the argument's namespace and uses it in failure messages, so it
// must stay beside the type.
void PrintTo(const AlternateSelection& selection, std::ostream* os) {
  *os << "interface " << selection.interfaceNumber << " setting " << selection.alternateSetting;
}

// Lists the SET_INTERFACE requests that succeeded, from log index from onwards. wIndex carries the
// interface and wValue the setting, so wIndex 1 with wValue 2 gives interface 1 setting 2. An
// index past the end gives an empty list.
std::vector<AlternateSelection> alternateSelections(const sim::SimulatedUsbDevice& device,
                                                    size_t from) {
  const std::vector<sim::RequestRecord> log =
      const_cast<sim::SimulatedUsbDevice&>(device).responder().log();
  std::vector<AlternateSelection> found;
  for (size_t i = from; i < log.size(); ++i) {
    const StandardUSB::DeviceRequest& setup = log[i].setup;
    if (setup.bmRequestType == 0x01 && setup.bRequest == kIOUSBDeviceRequestSetInterface &&
        log[i].result == kIOReturnSuccess) {
      found.push_back({setup.wIndex, setup.wValue});
    }
  }
  return found;
}

namespace {

// The interface of the engine's first stream of a direction when it is one
// of the driver's own streams (their type information lives in the bundle),
// or -1.
int firstStreamInterface(OSArray* streams) {
  auto* object = streams ? streams->getObject(0) : nullptr;
  const std::string name = object ? object->getMetaClass()->getClassName() : "";
  // This name check is the only guard for the cast below. A recording stream ends here with -1.
  if (name != "VelmorUSBAudioInputStream3" && name != "VelmorUSBAudioOutputStream3") return -1;
  return static_cast<VelmorUSBAudioStream3*>(object)->getInterfaceNumber();
}

}  // namespace

StreamInterfaces streamInterfaces(VelmorUSBAudioEngine3* engine) {
  if (!engine) return {};
  return {firstStreamInterface(engine->getInputStreams()),
          firstStreamInterface(engine->getOutputStreams())};
}

// Rebuilds the engine's history from bus traffic. Opening the input interface counts as the start
// and closing the output interface as the stop, so each shows once though both interfaces switch.
// With input 2 and output 1, setting 1 on interface 2 gives engineStart, setting 0 on interface 1
// gives engineStop, and setting 1 on interface 1 gives nothing. An interface of -1 matches no
// wIndex, which is unsigned.
std::vector<std::string> engineEvents(const sim::SimulatedUsbDevice& device,
                                      StreamInterfaces interfaces, size_t from) {
  const int input = interfaces.input;
  const int output = interfaces.output;
  const std::vector<sim::RequestRecord> log =
      const_cast<sim::SimulatedUsbDevice&>(device).responder().log();
  std::vector<std::string> events;
  for (size_t i = from; i < log.size(); ++i) {
    const StandardUSB::DeviceRequest& setup = log[i].setup;
    // A request that failed is no event, so a refused rate leaves no trace.
    if (log[i].result != kIOReturnSuccess) continue;
    if (setup.bmRequestType == 0x01 && setup.bRequest == kIOUSBDeviceRequestSetInterface) {
      if (setup.wIndex == input && setup.wValue != 0) events.push_back("engineStart");
      if (setup.wIndex == output && setup.wValue == 0) events.push_back("engineStop");
    }
    // SET_CUR of the sampling frequency: at an endpoint (3 bytes) or a clock (4).
    const bool rate = (setup.bmRequestType == 0x22 || setup.bmRequestType == 0x21) &&
                      setup.bRequest == 0x01 && setup.wValue == 0x0100 &&
                      (log[i].dataOut.size() == 3 || log[i].dataOut.size() == 4);
    if (rate) {
      // The rate is sent low byte first: 80 BB 00 is 0x80 + (0xBB << 8) = 128 + 47872 = 48000. A
      // fourth byte of 00 gives the same value.
      UInt32 value = 0;
      for (size_t b = 0; b < log[i].dataOut.size(); ++b)
        value |= UInt32{log[i].dataOut[b]} << (8 * b);
      // Both streams of a clock send it: one change.
      const std::string change = "rateChange " + std::to_string(value);
      // Only neighbours merge: the same rate sent again after an engineStop is listed again.
      if (events.empty() || events.back() != change) events.push_back(change);
    }
  }
  return events;
}

// Remembers the interface numbers and log length of this moment. Call it once the engine has its
// streams, and do not clear the log afterwards, or the stored index would skip new entries.
void DriverTest::markEngineEvents(const std::shared_ptr<sim::SimulatedUsbDevice>& device,
                                  VelmorUSBAudioDevice3* driver) {
  watched_ = device;
  watchedInterfaces_ = streamInterfaces(engineOf(driver));
  watchedFrom_ = device->responder().log().size();
}

std::vector<std::string> DriverTest::engineEvents() const {
  if (!watched_) return {};
  // The qualifier is needed because the member hides the free function of the same name.
  return kext_test::engineEvents(*watched_, watchedInterfaces_, watchedFrom_);
}

void DriverTest::SetUp() {
  clk::useVirtualClock();
  platform::kernel::faults::clear();
  RecordingStream::clearEvents();
  // The script is shared by all recording streams and outlives a test, so these fields are set
  // back each time.
  RecordingStream::Script& script = RecordingStream::script();
  script.failInit = false;
  script.validAlternateSetting = 1;
  script.refusedAlternateSettings = 0;
  script.allocatePipeResult = kIOReturnSuccess;
  script.processedSamples = 0;
  script.unprocessedSamples = 0;
  bus = std::make_unique<sim::UsbBus>();
  // A failed load returns before a factory is chosen, since setStreamFactory needs the loaded
  // image.
  ASSERT_TRUE(platform::kernel::loadKernelExtension(VELMOR_KEXT_PATH));
  // recordStreams is read here, so a fixture has to set it before SetUp runs.
  if (recordStreams) {
    installStreamFactory();
  } else {
    useIsochronousStreams();
  }
}

// The base goes first because plug needs its bus. If no driver attached to the device, driverOf
// gives null and the set-up fails here.
void QK20DriverTest::SetUp() {
  DriverTest::SetUp();
  simulated = makeQK20();
  device = plug(simulated);
  ASSERT_NE(device, nullptr);
  driver = driverOf(device);
  ASSERT_NE(driver, nullptr);
}

// The order matters: devices go first, the power manager settles, and only then are the catalogue
// emptied and the live streams counted. Faults that a test armed are still active during the
// unplugging and are cleared afterwards so that they do not reach the next test.
void DriverTest::TearDown() {
  for (IOUSBHostDevice* device : plugged) unplug(device);
  plugged.clear();
  runAdvancing([] { platform::kernel::power::settle(); });
  gIOCatalogue->removeAllDrivers();
  platform::kernel::faults::clear();
  EXPECT_EQ(RecordingStream::liveStreams(), 0);
}

// Records the device so that TearDown unplugs it; a null result is returned but not recorded.
IOUSBHostDevice* DriverTest::plug(const std::shared_ptr<sim::SimulatedUsbDevice>& device) {
  IOUSBHostDevice* host = nullptr;
  runAdvancing([&] { host = bus->plug(device); });
  if (host) plugged.push_back(host);
  return host;
}

void DriverTest::unplug(IOUSBHostDevice* device) {
  runAdvancing([&] { bus->unplug(device); });
}

// Finds the driver among the device's children by class name, as its type information lives in the
// bundle. The result is not retained, so it is good only while the driver stays attached.
VelmorUSBAudioDevice3* DriverTest::driverOf(IOUSBHostDevice* device) const {
  OSArray* children = device->copyChildEntries(gIOServicePlane);
  VelmorUSBAudioDevice3* found = nullptr;
  for (unsigned int i = 0; i < children->getCount() && !found; ++i) {
    auto* service = static_cast<IOService*>(children->getObject(i));
    if (std::string(service->getMetaClass()->getClassName()) == "VelmorUSBAudioDevice3") {
      found = static_cast<VelmorUSBAudioDevice3*>(service);
    }
  }
  children->release();
  return found;
}

// Accepts null, so it can take the result of driverOf directly. The engine it returns is borrowed
// as well.
VelmorUSBAudioEngine3* DriverTest::engineOf(VelmorUSBAudioDevice3* driver) {
  if (!driver) return nullptr;
  OSArray* children = driver->copyChildEntries(gIOServicePlane);
  VelmorUSBAudioEngine3* found = nullptr;
  for (unsigned int i = 0; i < children->getCount() && !found; ++i) {
    auto* service = static_cast<IOService*>(children->getObject(i));
    if (std::string(service->getMetaClass()->getClassName()) == "VelmorUSBAudioEngine3") {
      found = static_cast<VelmorUSBAudioEngine3*>(service);
    }
  }
  children->release();
  return found;
}

// Builds a matching dictionary for one product and adds it to the catalogue. Each container
// retains what is put in it, so every local reference is released right after it is stored.
void DriverTest::addPersonality(
    uint16_t productID, UInt32 recoveryFlags, const std::vector<UInt32>& sampleRates,
    const std::vector<UInt32>& bitResolutions,
    const std::vector<std::pair<std::string, std::vector<UInt32>>>& arrays) {
  OSDictionary* personality = OSDictionary::withCapacity(8);
  // The first pair names its type so that the list's type can be deduced; the others can then be
  // plain braces.
  for (auto [key, value] : {std::pair<const char*, const char*>{"IOClass", "VelmorUSBAudioDevice3"},
                            {"IOProviderClass", "IOUSBHostDevice"},
                            {"IOUserClientClass", "VQUSBAudioDriverUserClient"}}) {
    OSString* string = OSString::withCString(value);
    personality->setObject(key, string);
    string->release();
  }
  for (auto [key, value] : {std::pair<const char*, UInt64>{"idVendor", velmor_ids::kUsbVendorId},
                            {"idProduct", productID},
                            {"RecoveryFlags", recoveryFlags},
                            {"IOProbeScore", 1000}}) {
    OSNumber* number = OSNumber::withNumber(value, 32);
    personality->setObject(key, number);
    number->release();
  }
  // Pointers keep the vectors from being copied into the initializer list.
  for (auto [key, values] :
       {std::pair<const char*, const std::vector<UInt32>*>{"SampleRates", &sampleRates},
        {"BitResolutions", &bitResolutions}}) {
    OSArray* array = numberArray(*values);
    personality->setObject(key, array);
    array->release();
  }
  // These go in last, so an entry with a key used above, such as "SampleRates", replaces that
  // value.
  for (const auto& [key, values] : arrays) {
    OSArray* array = numberArray(values);
    personality->setObject(key.c_str(), array);
    array->release();
  }
  OSArray* list = OSArray::withCapacity(1);
  list->setObject(personality);
  personality->release();
  // With false, the catalogue does not match again for devices already present, so add the
  // personality before plugging in.
  gIOCatalogue->addDrivers(list, false);
  list->release();
}

// Returns once the power manager has settled, so a test can look at the driver straight away.
void DriverTest::systemSleep() {
  runAdvancing([] {
    platform::kernel::power::systemSleep();
    platform::kernel::power::settle();
  });
}

void DriverTest::systemWake() {
  runAdvancing([] {
    platform::kernel::power::systemWake();
    platform::kernel::power::settle();
  });
}

// The port gets a receive right for the test and a send right under the same name, and both must
// exist before the driver is given the port.
NotificationPort::NotificationPort(VelmorUSBAudioDevice3* device) {
  mach_port_t port = MACH_PORT_NULL;
  EXPECT_EQ(mach_port_allocate(mach_task_self(), MACH_PORT_RIGHT_RECEIVE, &port), KERN_SUCCESS);
  EXPECT_EQ(mach_port_insert_right(mach_task_self(), port, port, MACH_MSG_TYPE_MAKE_SEND),
            KERN_SUCCESS);
  port_ = port;
  EXPECT_EQ(device->registerNotificationPort(port, nullptr), kIOReturnSuccess);
}

// Destroys every right under the name. The driver is not told, so stop what might still notify
// before this object goes.
NotificationPort::~NotificationPort() {
  mach_port_destroy(mach_task_self(), port_);
}

std::vector<std::pair<UInt32, UInt32>> NotificationPort::take() {
  return receivedNotifications(port_);
}

// Drains the port until a receive fails, so a second call returns only what came in between.
std::vector<std::pair<UInt32, UInt32>> receivedNotifications(unsigned int port) {
  std::vector<std::pair<UInt32, UInt32>> received;
  std::vector<std::uint8_t> message;
  size_t remaining = 0;
  while (platform::mach::receiveMessage(port, message, remaining) == MACH_MSG_SUCCESS) {
    // The plug-in's 32-byte form: the header, then type and value.
    EXPECT_EQ(message.size(), 32u);
    // A short message fails the test and is skipped, as its fields would lie past the end; a
    // longer one fails it too but is still read.
    if (message.size() < 32) continue;
    UInt32 type = 0;
    UInt32 value = 0;
    // The Mach header takes 24 bytes, which puts the type at 24 and the value at 28. Copying
    // avoids relying on the buffer's alignment.
    std::memcpy(&type, message.data() + 24, 4);
    std::memcpy(&value, message.data() + 28, 4);
    received.emplace_back(type, value);
  }
  return received;
}

// A missing property, one of another type and an empty string all give an empty result.
std::string stringProperty(IORegistryEntry* entry, const char* key) {
  OSString* string = OSDynamicCast(OSString, entry->getProperty(key));
  return string ? string->getCStringNoCopy() : std::string();
}

// The wider return type keeps -1, for missing or not a number, apart from every 32-bit value:
// 4294967295 stays positive.
long long numberProperty(IORegistryEntry* entry, const char* key) {
  OSNumber* number = OSDynamicCast(OSNumber, entry->getProperty(key));
  return number ? static_cast<long long>(number->unsigned32BitValue()) : -1;
}

// Elements that are not strings are left out, so positions can differ from those in the property.
std::vector<std::string> stringArrayProperty(IORegistryEntry* entry, const char* key) {
  std::vector<std::string> strings;
  OSArray* array = OSDynamicCast(OSArray, entry->getProperty(key));
  for (unsigned int i = 0; array && i < array->getCount(); ++i) {
    if (OSString* string = OSDynamicCast(OSString, array->getObject(i))) {
      strings.push_back(string->getCStringNoCopy());
    }
  }
  return strings;
}

}  // namespace kext_test
