/*
 * Checks what a driver sees of a simulated USB device: descriptors, control requests, interfaces,
 * pipes, matching and unplugging. The fixture keeps two handles on one device: the host-side
 * object that requests and reads go through, and the simulated side, where tests script answers
 * and read back the request log. A configuration has to be set before its interfaces can be looked
 * up, and pipes are then copied from those interfaces. Read completions arrive on another thread,
 * so tests drain them before they rely on the results. The driver catalogue is global, and tests
 * that fill it empty it again.
 */
#include <IOKit/IOCatalogue.h>
#include <IOKit/usb/IOUSBHostDevice.h>
#include <IOKit/usb/IOUSBHostInterface.h>
#include <gtest/gtest.h>
#include <libkern/c++/OSNumber.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "ChildInterface.h"
#include "sim/AudioDeviceSets.h"
#include "sim/UsbBus.h"

namespace {

constexpr uint16_t kVendor = 0x1234;

// The simulated device is shared with the bus, so a test can still script it or inspect it through
// this pointer after plugging.
struct Fixture : testing::Test {
  sim::UsbBus bus;
  std::shared_ptr<sim::SimulatedUsbDevice> simulated = std::make_shared<sim::SimulatedUsbDevice>(
      sim::audioClass2Device(sim::AudioClass2Variant::Standard, kVendor));
  IOUSBHostDevice* device = nullptr;

  void SetUp() override { device = bus.plug(simulated); }
  void TearDown() override {
    // A test that unplugs the device itself must set the pointer to null, or the device would be
    // unplugged a second time here.
    if (device) bus.unplug(device);
  }

  IOReturn request(uint8_t type, uint8_t req, uint16_t value, uint16_t index, uint16_t length,
                   std::vector<uint8_t>& data, uint32_t& transferred) {
    // The buffer is sized to the requested length and stays that long after a short or failed
    // answer. Only the first `transferred` bytes belong to the reply.
    data.resize(length);
    StandardUSB::DeviceRequest setup{type, req, value, index, length};
    return device->deviceRequest(nullptr, setup, data.data(), transferred);
  }

  IOUSBHostInterface* interfaceNumber(uint8_t number) { return childInterface(device, number); }
};

TEST_F(Fixture, DevicePublishesItsIdentityAndWholeConfigurations) {
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(OSDynamicCast(OSNumber, device->getProperty("idVendor"))->unsigned16BitValue(),
            kVendor);
  EXPECT_EQ(OSDynamicCast(OSNumber, device->getProperty("locationID"))->unsigned32BitValue(),
            0x14100000u);
  EXPECT_EQ(device->getSpeed(), kUSBHostConnectionSpeedHigh);
  EXPECT_EQ(device->getDeviceDescriptor()->bNumConfigurations, 2);
  // Descriptors are looked up by index from 0, while setConfiguration takes the
  // bConfigurationValue. Index 1 therefore gives the configuration with value 2, and index 2 is
  // past the end and gives null.
  ASSERT_NE(device->getConfigurationDescriptor(1), nullptr);
  EXPECT_EQ(device->getConfigurationDescriptor(1)->bConfigurationValue, 2);
  EXPECT_EQ(device->getConfigurationDescriptor(2), nullptr);
  const IOUSBStringDescriptor* product =
      device->copyStringDescriptor(device->getDeviceDescriptor()->iProduct, 0x0409);
  ASSERT_NE(product, nullptr);
  // The descriptor has two header bytes and two bytes for each UTF-16 unit, so the 11 characters
  // give 2 + 22 = 24.
  EXPECT_EQ(product->bLength, 2 + 2 * std::strlen("Velmor QK20"));
  device->freeDescriptor(product);
}

TEST(UsbDevice_Descriptors, AStringTooLongForItsLengthByteIsCut) {
  const sim::Bytes bytes = sim::UsbDeviceProfile::stringDescriptor(std::string(200, 'a'));
  // 200 characters would need 402 bytes, but the length field is one byte. Units are two bytes
  // wide, so the largest whole length is 254, which holds 126 characters.
  EXPECT_EQ(bytes.size(), 254u);
  EXPECT_EQ(bytes[0], 254);
}

TEST(UsbDevice_Descriptors, StringsAreWrittenAsUtf16) {
  struct Case {
    const char* utf8;
    std::vector<uint16_t> units;
  };
  // The first four cases use UTF-8 sequences of one to four bytes. The four-byte one is U+1D11E,
  // which is above 0xFFFF and needs a surrogate pair: 0xD11E remains after subtracting 0x10000,
  // giving 0xD800 + 0x34 and 0xDC00 + 0x11E. The byte 0xFF cannot occur in UTF-8 and yields no
  // unit, leaving just the two header bytes.
  const Case cases[] = {
      {"QK", {'Q', 'K'}},
      {"\xC3\xA9", {0x00E9}},
      {"\xE2\x82\xAC", {0x20AC}},
      {"\xF0\x9D\x84\x9E", {0xD834, 0xDD1E}},
      {"\xFF", {}},
  };
  for (const Case& c : cases) {
    const sim::Bytes bytes = sim::UsbDeviceProfile::stringDescriptor(std::string(c.utf8));
    ASSERT_EQ(bytes.size(), 2 + 2 * c.units.size()) << c.utf8;
    EXPECT_EQ(bytes[0], bytes.size());
    EXPECT_EQ(bytes[1], 3);
    for (size_t i = 0; i < c.units.size(); ++i) {
      // Units are stored low byte first. The shift binds tighter than the or, so 0xAC followed by
      // 0x20 reads as 0x20AC.
      EXPECT_EQ(bytes[2 + 2 * i] | bytes[3 + 2 * i] << 8, c.units[i]) << c.utf8 << " unit " << i;
    }
  }
}

TEST(UsbDevice_Descriptors, AConfigurationShorterThanItsTotalLengthIsNotHandedOut) {
  sim::UsbBus bus;
  IOUSBHostDevice* device = bus.plug(std::make_shared<sim::SimulatedUsbDevice>(
      sim::audioClass1Device(sim::AudioClass1Variant::TotalLengthBeyondBuffer, kVendor)));
  EXPECT_EQ(device->getConfigurationDescriptor(0), nullptr);
  bus.unplug(device);
}

TEST(UsbDevice_Descriptors, InterfacesArePublishedUpToADescriptorOfLengthZero) {
  sim::UsbBus bus;
  IOUSBHostDevice* device = bus.plug(std::make_shared<sim::SimulatedUsbDevice>(
      sim::audioClass1Device(sim::AudioClass1Variant::ZeroLengthMidWalk, kVendor)));
  ASSERT_EQ(device->setConfiguration(1), kIOReturnSuccess);
  // The array comes back with a reference the caller owns, hence the release after the loop.
  OSArray* children = device->copyChildEntries(gIOServicePlane);
  std::vector<int> numbers;
  for (unsigned int i = 0; i < children->getCount(); ++i) {
    // Children of other classes make the cast return null and are skipped.
    auto* interface = OSDynamicCast(IOUSBHostInterface, children->getObject(i));
    if (interface) numbers.push_back(interface->getInterfaceDescriptor()->bInterfaceNumber);
  }
  children->release();
  // Comparing whole vectors also fixes the order of publication and shows that nothing after the
  // zero-length descriptor was published. A walk that steps by each descriptor's length could not
  // get past it.
  EXPECT_EQ(numbers, (std::vector<int>{0, 1}));
  bus.unplug(device);
}

TEST_F(Fixture, GetConfigurationFollowsSetConfigurationAndPublishesInterfaces) {
  std::vector<uint8_t> data;
  uint32_t transferred = 0;
  // Type 0x80 with request 8 is the standard GET_CONFIGURATION. It answers one byte, which is 0
  // while no configuration is set.
  ASSERT_EQ(request(0x80, 8, 0, 0, 1, data, transferred), kIOReturnSuccess);
  EXPECT_EQ(transferred, 1u);
  EXPECT_EQ(data[0], 0);
  ASSERT_EQ(device->setConfiguration(2), kIOReturnSuccess);
  ASSERT_EQ(request(0x80, 8, 0, 0, 1, data, transferred), kIOReturnSuccess);
  EXPECT_EQ(data[0], 2);
  for (uint8_t number : {0, 1, 2}) EXPECT_NE(interfaceNumber(number), nullptr) << int(number);
  EXPECT_EQ(interfaceNumber(3), nullptr);
  // The device has configurations 1 and 2, so 7 is refused.
  EXPECT_EQ(device->setConfiguration(7), kIOReturnBadArgument);
  ASSERT_EQ(device->setConfiguration(1), kIOReturnSuccess);
  // Interface 2 was there under configuration 2. Its absence now shows that a switch removes the
  // old interfaces and doesn't just add new ones.
  EXPECT_EQ(interfaceNumber(2), nullptr);
}

// One request and its expected outcome. `reply` holds the bytes actually transferred, so it is
// empty for a stalled request and shorter than the full answer when `length` cuts it.
struct VendorCase {
  const char* name;
  uint8_t type;
  uint8_t request;
  uint16_t value;
  uint16_t length;
  IOReturn result;
  std::vector<uint8_t> reply;
};
// GoogleTest finds this function by argument type and prints the case name in place of a raw byte
// dump.
void PrintTo(const VendorCase& c, std::ostream* os) {
  *os << c.name;
}

class VendorRequestTest : public Fixture, public testing::WithParamInterface<VendorCase> {};

TEST_P(VendorRequestTest, AnswersFromTheDeviceState) {
  // The state is set before the request and gives the expected replies: index 1 is the current
  // clock and names "S/PDIF", and 48000 is 0xBB80, sent as 80 BB 00.
  sim::ControlResponder& responder = simulated->responder();
  responder.setClockSourceNames({"Internal", "S/PDIF"});
  responder.setClockSourceIndex(1);
  responder.setSampleRate(48000);
  responder.setLatencyTable(true, std::vector<uint8_t>(72, 0xAB));
  std::vector<uint8_t> data;
  uint32_t transferred = 0;
  const VendorCase& c = GetParam();
  EXPECT_EQ(request(c.type, c.request, c.value, 0, c.length, data, transferred), c.result);
  // Cutting to the transferred count drops the untouched rest of the buffer. After a stall the
  // count is still 0, so the comparison is with an empty reply.
  data.resize(transferred);
  EXPECT_EQ(data, c.reply);
}

// For request 3 the value selects the clock name. Value 1 returns six characters, 2 + 12 = 14
// bytes, and value 2 is past the two names and stalls. "ShortBuffer" asks for two of the three
// rate bytes and succeeds with just those.
INSTANTIATE_TEST_SUITE_P(
    Vendor, VendorRequestTest,
    testing::Values(
        VendorCase{"ClockName",
                   0xC0,
                   3,
                   1,
                   256,
                   kIOReturnSuccess,
                   {14, 3, 'S', 0, '/', 0, 'P', 0, 'D', 0, 'I', 0, 'F', 0}},
        VendorCase{"ClockNameMissing", 0xC0, 3, 2, 256, kUSBHostReturnPipeStalled, {}},
        VendorCase{"CurrentClock", 0xC0, 4, 0, 1, kIOReturnSuccess, {1}},
        VendorCase{"Rate", 0xC0, 7, 0, 3, kIOReturnSuccess, {0x80, 0xBB, 0x00}},
        VendorCase{"ShortBuffer", 0xC0, 7, 0, 2, kIOReturnSuccess, {0x80, 0xBB}},
        VendorCase{"OutputLatencyMissing", 0xC0, 0x0C, 0x0001, 72, kUSBHostReturnPipeStalled, {}},
        VendorCase{"Unknown", 0xC0, 0x55, 0, 1, kUSBHostReturnPipeStalled, {}}),
    [](const testing::TestParamInfo<VendorCase>& info) { return info.param.name; });

TEST_F(Fixture, ScriptedStallsFailuresAndRepliesComeFirstAndAreLogged) {
  sim::ControlResponder& responder = simulated->responder();
  // The stall is good for two requests, so the third identical one below gets the regular answer.
  responder.stall(0xC0, 7, 2);
  responder.reply(0xC0, 4, {0x01, 0x02, 0x03});
  std::vector<uint8_t> data;
  uint32_t transferred = 0;
  EXPECT_EQ(request(0xC0, 7, 0, 0, 3, data, transferred), kUSBHostReturnPipeStalled);
  EXPECT_EQ(request(0xC0, 7, 0, 0, 3, data, transferred), kUSBHostReturnPipeStalled);
  EXPECT_EQ(request(0xC0, 7, 0, 0, 3, data, transferred), kIOReturnSuccess);
  // The scripted reply has three bytes but the request asks for one, so just the first is
  // transferred.
  EXPECT_EQ(request(0xC0, 4, 0, 0, 1, data, transferred), kIOReturnSuccess);
  EXPECT_EQ(transferred, 1u);
  EXPECT_EQ(data[0], 0x01);
  data = {0x44, 0xAC, 0x00};
  // This sets the rate through the endpoint, with the three data bytes low byte first: 44 AC 00 is
  // 0xAC44, or 44100. It bypasses the helper because the data goes out and must be filled in
  // beforehand.
  StandardUSB::DeviceRequest setRate{0x22, 1, 0x0100, 0x01, 3};
  EXPECT_EQ(device->deviceRequest(nullptr, setRate, data.data(), transferred), kIOReturnSuccess);
  EXPECT_EQ(responder.sampleRate(), 44100u);
  std::vector<sim::RequestRecord> log = responder.log();
  // Stalled requests are logged too: three for the rate, one for the clock and one that sets the
  // rate.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].result, kUSBHostReturnPipeStalled);
  EXPECT_EQ(log[2].result, kIOReturnSuccess);
  EXPECT_EQ(log[4].setup.bmRequestType, 0x22);
  EXPECT_EQ(log[4].dataOut, (std::vector<uint8_t>{0x44, 0xAC, 0x00}));
}

TEST_F(Fixture, AudioClass2ClockRequestsReadAndSetTheClock) {
  sim::ControlResponder& responder = simulated->responder();
  // The clock entity's id goes in the high byte of the index, so entity 0x29 is addressed as
  // 0x2900, with interface 0 in the low byte.
  responder.setClock(0x29, 48000, {{44100, 48000, 0}, {88200, 96000, 0}});
  responder.setValidAlternateSettings(1, 0x06);
  std::vector<uint8_t> data;
  uint32_t transferred = 0;
  ASSERT_EQ(request(0xA1, 1, 0x0100, 0x2900, 4, data, transferred), kIOReturnSuccess);
  EXPECT_EQ(data, (std::vector<uint8_t>{0x80, 0xBB, 0, 0}));
  // A range answer is a two-byte count followed by 12 bytes per range. 14 bytes hold the count and
  // one range, yet the count still says 2; both ranges take 2 + 24 = 26.
  ASSERT_EQ(request(0xA1, 2, 0x0100, 0x2900, 14, data, transferred), kIOReturnSuccess);
  EXPECT_EQ(transferred, 14u);
  EXPECT_EQ(data[0], 2);
  ASSERT_EQ(request(0xA1, 2, 0x0100, 0x2900, 26, data, transferred), kIOReturnSuccess);
  EXPECT_EQ(transferred, 26u);
  // Four bytes, low byte first: 0x00017700 is 96000.
  data = {0x00, 0x77, 0x01, 0x00};
  StandardUSB::DeviceRequest set{0x21, 1, 0x0100, 0x2900, 4};
  EXPECT_EQ(device->deviceRequest(nullptr, set, data.data(), transferred), kIOReturnSuccess);
  EXPECT_EQ(responder.clockRate(0x29), 96000u);
  ASSERT_EQ(request(0xA1, 1, 0x0200, 0x0001, 2, data, transferred), kIOReturnSuccess);
  // The first byte is the size of the bitmap and the second the bitmap itself. 0x06 has bits 1 and
  // 2 set, marking alternate settings 1 and 2 as valid.
  EXPECT_EQ(data, (std::vector<uint8_t>{1, 0x06}));
  // No clock was set up for entity 0x2B, so the device stalls.
  EXPECT_EQ(request(0xA1, 1, 0x0100, 0x2B00, 4, data, transferred), kUSBHostReturnPipeStalled);
}

TEST_F(Fixture, AlternateSettingsNeedTheInterfaceOpen) {
  ASSERT_EQ(device->setConfiguration(2), kIOReturnSuccess);
  IOUSBHostInterface* streaming = interfaceNumber(1);
  ASSERT_NE(streaming, nullptr);
  EXPECT_EQ(streaming->selectAlternateSetting(1), kIOReturnExclusiveAccess);
  // Endpoint 0x01 has no pipe yet; the same call succeeds below, once alternate setting 1 is
  // selected.
  EXPECT_EQ(streaming->copyPipe(0x01), nullptr);
  // A bare service is enough to act as the opening client. The same object must be passed to
  // close.
  IOService* client = new IOService;
  client->init();
  ASSERT_TRUE(streaming->open(client));
  EXPECT_EQ(streaming->selectAlternateSetting(9), kIOReturnBadArgument);
  ASSERT_EQ(streaming->selectAlternateSetting(1), kIOReturnSuccess);
  // Both sides are checked: the simulated device has taken the new setting, and the host's
  // interface descriptor has changed to it.
  EXPECT_EQ(simulated->responder().alternateSetting(1), 1);
  EXPECT_EQ(streaming->getInterfaceDescriptor()->bAlternateSetting, 1);
  IOUSBHostPipe* pipe = streaming->copyPipe(0x01);
  ASSERT_NE(pipe, nullptr);
  EXPECT_EQ(pipe->getEndpointDescriptor()->wMaxPacketSize, 224);
  pipe->release();
  streaming->close(client);
  client->release();
}

// Records what arrives on the completion context.
struct StatusReader {
  // Guards the vectors, which the completion thread fills while the test thread may read them.
  std::mutex mutex;
  std::vector<IOReturn> results;
  std::vector<std::thread::id> threads;
  std::vector<uint8_t> firstBytes;
  // Must be set before a read is queued, because the completion looks at its first byte whatever
  // the status.
  IOBufferMemoryDescriptor* buffer = nullptr;

  static void completed(void* owner, void*, IOReturn status, uint32_t) {
    auto* reader = static_cast<StatusReader*>(owner);
    std::lock_guard<std::mutex> lock(reader->mutex);
    reader->results.push_back(status);
    reader->threads.push_back(std::this_thread::get_id());
    reader->firstBytes.push_back(static_cast<uint8_t*>(reader->buffer->getBytesNoCopy())[0]);
  }
};

TEST_F(Fixture, StatusMessagesStallsAndAbortsArriveOnTheCompletionContext) {
  ASSERT_EQ(device->setConfiguration(2), kIOReturnSuccess);
  IOUSBHostInterface* control = interfaceNumber(0);
  IOService* client = new IOService;
  client->init();
  ASSERT_TRUE(control->open(client));
  IOUSBHostPipe* pipe = control->copyPipe(0x83);
  ASSERT_NE(pipe, nullptr);
  StatusReader reader;
  reader.buffer = control->createIOBuffer(kIODirectionIn, 6);
  IOUSBHostCompletion completion{&reader, StatusReader::completed, nullptr};

  ASSERT_EQ(pipe->io(reader.buffer, 6, &completion), kIOReturnSuccess);
  simulated->sendStatus(0x83, {7, 0, 0, 0, 0, 0});
  simulated->sendStatus(0x83, {4, 0, 0, 0, 0, 0});  // waits for the next read
  // Without this wait the next read could overwrite the shared buffer before the completion had
  // recorded the 7.
  platform::usb::HostController::drainCompletions();
  ASSERT_EQ(pipe->io(reader.buffer, 6, &completion), kIOReturnSuccess);
  platform::usb::HostController::drainCompletions();
  simulated->haltEndpoint(0x83);
  // A halted endpoint fails every read until the host clears the halt.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(pipe->io(reader.buffer, 6, &completion), kIOReturnSuccess);
    platform::usb::HostController::drainCompletions();
  }
  // Clearing with `true` also sends a request to the device, which is why endpoint 0x83 appears as
  // the index of the last log entry.
  EXPECT_EQ(pipe->clearStall(true), kIOReturnSuccess);
  EXPECT_EQ(simulated->responder().log().back().setup.wIndex, 0x83);
  EXPECT_FALSE(simulated->isHalted(0x83));
  // No status message is waiting, so this read stays queued until the abort takes it off.
  ASSERT_EQ(pipe->io(reader.buffer, 6, &completion), kIOReturnSuccess);
  EXPECT_EQ(simulated->queuedTransfers(0x83), 1u);
  pipe->abort();
  EXPECT_EQ(simulated->queuedTransfers(0x83), 0u);

  std::lock_guard<std::mutex> lock(reader.mutex);
  // Nothing is drained after the abort, so its completion must already be recorded when abort
  // returns.
  EXPECT_EQ(reader.results,
            (std::vector<IOReturn>{kIOReturnSuccess, kIOReturnSuccess, kUSBHostReturnPipeStalled,
                                   kUSBHostReturnPipeStalled, kIOReturnAborted}));
  EXPECT_EQ(reader.firstBytes[0], 7);
  EXPECT_EQ(reader.firstBytes[1], 4);
  for (std::thread::id thread : reader.threads) EXPECT_NE(thread, std::this_thread::get_id());
  pipe->release();
  reader.buffer->release();
  control->close(client);
  client->release();
}

TEST_F(Fixture, UnplugAbortsQueuedReadsAndRefusesNewOnes) {
  ASSERT_EQ(device->setConfiguration(2), kIOReturnSuccess);
  // The pipe is copied without opening the interface, and the reference keeps it usable after the
  // unplug.
  IOUSBHostPipe* pipe = interfaceNumber(0)->copyPipe(0x83);
  ASSERT_NE(pipe, nullptr);
  StatusReader reader;
  reader.buffer = IOBufferMemoryDescriptor::withCapacity(6, kIODirectionIn);
  IOUSBHostCompletion completion{&reader, StatusReader::completed, nullptr};
  ASSERT_EQ(pipe->io(reader.buffer, 6, &completion), kIOReturnSuccess);
  bus.unplug(device);
  device = nullptr;
  EXPECT_EQ(pipe->io(reader.buffer, 6, &completion), kIOReturnNoDevice);
  platform::usb::HostController::drainCompletions();
  {
    std::lock_guard<std::mutex> lock(reader.mutex);
    // A single result is expected: the queued read was aborted, while the refused one reported its
    // error through the return value and never completed.
    EXPECT_EQ(reader.results, std::vector<IOReturn>{kIOReturnAborted});
  }
  pipe->release();
  reader.buffer->release();
}

TEST_F(Fixture, UnplugLetsGoOfAConfiguredDeviceAndItsInterfaces) {
  ASSERT_EQ(device->setConfiguration(2), kIOReturnSuccess);
  IOUSBHostInterface* interface = interfaceNumber(0);
  ASSERT_NE(interface, nullptr);
  // The extra references keep both objects alive past the unplug, so that their links and counts
  // can be checked.
  interface->retain();
  device->retain();
  bus.unplug(device);
  // Only the test's own references are left (the interface holds its
  // device).
  EXPECT_EQ(interface->getParentEntry(gIOUSBPlane), nullptr);
  EXPECT_EQ(device->getChildEntry(gIOUSBPlane), nullptr);
  EXPECT_EQ(interface->getRetainCount(), 1);
  // The interface has to go first, because its reference to the device would otherwise make the
  // count below 2.
  interface->release();
  EXPECT_EQ(device->getRetainCount(), 1);
  device->release();
  device = nullptr;
}

// A driver matched on the device by vendor id, recording its end.
std::vector<std::string> gEvents;
class RecordingDriver : public IOService {
  OSDeclareDefaultStructors(RecordingDriver)

 public:
  bool start(IOService* provider) override {
    gEvents.push_back("start");
    // Opening the provider makes this driver its client, so start fails if the open is refused.
    return IOService::start(provider) && provider->open(this);
  }
  bool willTerminate(IOService* provider, IOOptionBits options) override {
    gEvents.push_back("willTerminate");
    // The driver gives up its open here, before stop, so that the provider's termination isn't
    // held up by an open client.
    provider->close(this);
    return IOService::willTerminate(provider, options);
  }
  void stop(IOService* provider) override {
    gEvents.push_back("stop");
    IOService::stop(provider);
  }
};
// Registers the class under its name, which lets the catalogue create an instance from the
// "IOClass" string.
OSDefineMetaClassAndStructors(RecordingDriver, IOService)

// Matched on the audio interfaces of a configuration.
class InterfaceDriver : public IOService {
  OSDeclareDefaultStructors(InterfaceDriver)
};
OSDefineMetaClassAndStructors(InterfaceDriver, IOService)

TEST_F(Fixture, InterfacesAreMatchedOnlyWhenAsked) {
  OSDictionary* personality = OSDictionary::withCapacity(3);
  OSString* cls = OSString::withCString("InterfaceDriver");
  OSString* provider = OSString::withCString("IOUSBHostInterface");
  OSNumber* audio = OSNumber::withNumber(1, 8);
  personality->setObject("IOClass", cls);
  personality->setObject("IOProviderClass", provider);
  personality->setObject("bInterfaceClass", audio);
  OSArray* list = OSArray::withCapacity(1);
  list->setObject(personality);
  gIOCatalogue->addDrivers(list);
  for (OSObject* o : {static_cast<OSObject*>(cls), static_cast<OSObject*>(provider),
                      static_cast<OSObject*>(audio), static_cast<OSObject*>(personality),
                      static_cast<OSObject*>(list)}) {
    // The dictionary, the array and the catalogue keep references of their own, so the test drops
    // the ones it created.
    o->release();
  }
  // The pass without matching comes first, so no driver from an earlier pass can be mistaken for
  // one. Setting configuration 2 again publishes the interfaces anew, and they are looked up
  // afresh each time.
  for (bool match : {false, true}) {
    ASSERT_EQ(device->setConfiguration(2, match), kIOReturnSuccess);
    for (uint8_t number : {0, 1, 2}) {
      IOUSBHostInterface* interface = interfaceNumber(number);
      ASSERT_NE(interface, nullptr);
      EXPECT_EQ(
          OSDynamicCast(InterfaceDriver, interface->getChildEntry(gIOServicePlane)) != nullptr,
          match);
    }
  }
  // The catalogue is global; a personality left in it could match interfaces in later tests.
  gIOCatalogue->removeAllDrivers();
}

TEST(UsbDevice_Plug, MatchesDriversAndUnplugTerminatesThemBehindAHub) {
  // The event list outlives a single test, so it is emptied before events are compared.
  gEvents.clear();
  OSDictionary* personality = OSDictionary::withCapacity(3);
  OSString* cls = OSString::withCString("RecordingDriver");
  OSString* provider = OSString::withCString("IOUSBHostDevice");
  OSNumber* vendor = OSNumber::withNumber(kVendor, 16);
  personality->setObject("IOClass", cls);
  personality->setObject("IOProviderClass", provider);
  personality->setObject("idVendor", vendor);
  OSArray* list = OSArray::withCapacity(1);
  list->setObject(personality);
  gIOCatalogue->addDrivers(list);
  for (OSObject* o : {static_cast<OSObject*>(cls), static_cast<OSObject*>(provider),
                      static_cast<OSObject*>(vendor), static_cast<OSObject*>(personality),
                      static_cast<OSObject*>(list)}) {
    o->release();
  }

  sim::UsbBus bus;
  IOUSBHostDevice* hub = bus.plug(
      std::make_shared<sim::SimulatedUsbDevice>(sim::UsbDeviceProfile::hub(2, 0x14100000)));
  auto simulated = std::make_shared<sim::SimulatedUsbDevice>(
      sim::audioClass2Device(sim::AudioClass2Variant::FullSpeed, kVendor));
  IOUSBHostDevice* device = bus.plug(simulated, hub);
  // A single "start" shows that the driver matched the audio device and not the hub, which was
  // plugged while the personality was already in place.
  EXPECT_EQ(gEvents, std::vector<std::string>{"start"});
  EXPECT_EQ(device->getParentEntry(gIOUSBPlane), hub);
  EXPECT_EQ(OSDynamicCast(IOUSBHostDevice, device->getParentEntry(gIOUSBPlane))->getSpeed(),
            kUSBHostConnectionSpeedHigh);
  EXPECT_TRUE(device->isOpen());
  // Keeps the device object alive for the checks after the hub, and with it everything below, has
  // been unplugged.
  device->retain();
  bus.unplug(hub);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"start", "willTerminate", "stop"}));
  EXPECT_TRUE(device->isInactive());
  EXPECT_FALSE(device->isOpen());
  EXPECT_EQ(device->getParentEntry(gIOUSBPlane), nullptr);
  std::vector<uint8_t> data(1);
  uint32_t transferred = 0;
  StandardUSB::DeviceRequest get{0x80, 8, 0, 0, 1};
  EXPECT_EQ(device->deviceRequest(nullptr, get, data.data(), transferred), kIOReturnNoDevice);
  device->release();
  gIOCatalogue->removeAllDrivers();
}

}  // namespace
