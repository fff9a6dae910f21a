// The plug-in object's discovery over the real kernel driver on simulated
// devices, on virtual time: devices present at its start and plugged later,
// split devices, removal on unplug, one bad service among good ones, a
// restart of the plug-in, the re-enumeration of listed multi-configuration
// models, and the plug-in's own properties.
#include <CACFString.h>
#include <IOKit/IOCatalogue.h>
#include <PlatformClock/RunAdvancing.h>
#include <PlatformIOKit/KernelObjects.h>
#include <gtest/gtest.h>
#include <libkern/c++/OSDictionary.h>
#include <libkern/c++/OSString.h>

#include <algorithm>
#include <string>
#include <vector>

#include "KextHarness.h"
#include "RecordingHost.h"
#include "SimulatedAudioClass2.h"
#include "TemporaryRoot.h"
#include "TestObjects.h"
#include "VQUSBAudioDevice.h"
#include "VQUSBAudioDeviceA.h"
#include "VQUSBAudioDeviceS.h"
#include "VQUSBAudioModelGroups.h"
#include "VQUSBAudioObjectMap.h"
#include "VQUSBAudioPlugIn.h"

using namespace halplugin_test;

namespace {

namespace clk = platform::clock;
// Nanoseconds in a millisecond: the clock counts in the former, the expected durations below are
// written in the latter.
constexpr UInt64 kMs = 1'000'000;

// What the host must be told for one change of the device list: a single report on the plug-in
// object that carries both selectors. Tests compare whole vectors of these, so the same news split
// over two reports would fail them.
const RecordingHost::Changed kListChanged{
    kAudioObjectPlugInObject, {kAudioObjectPropertyOwnedObjects, kAudioPlugInPropertyDeviceList}};

class DiscoveryTest : public kext_test::DriverTest {
 protected:
  // The host is set before any test calls start(), so that a report made by the plug-in object
  // always reaches the recorder.
  void SetUp() override {
    kext_test::DriverTest::SetUp();
    VQUSBAudioPlugIn::sHost = host.Ref();
  }

  // The order matters: the plug-in stops while the simulated devices still exist, the harness then
  // removes them, and the queue is drained of work this left behind. Only then is sHost cleared,
  // and it has to be, because the host is a member of this fixture and the plug-in object outlives
  // the test.
  void TearDown() override {
    stop();
    kext_test::DriverTest::TearDown();
    clk::runAdvancing([] { DrainGlobalSerialQueue(); });
    VQUSBAudioPlugIn::sHost = nullptr;
  }

  // The plug-in's start: made the first time in the process, activated
  // again after a test's stop.
  void start() {
    // Static because the plug-in object is shared by the whole process, across fixtures too. On
    // the first call GetInstance() alone brings the object up, so Activate() is left out; every
    // later call finds an object that an earlier stop() deactivated.
    static bool made = false;
    clk::runAdvancing([&] {
      plugIn = VQUSBAudioPlugIn::GetInstance();
      if (made) plugIn->Activate();
      made = true;
    });
    ASSERT_NE(plugIn, nullptr);
    // Empties the record, so that the changes a test takes afterwards were reported after the
    // start.
    host.TakeChanges();
  }
  // Does nothing when the plug-in was never started or is already inactive, so TearDown can call
  // it after tests that stop by themselves. The drain shares the same advancing run, so work
  // queued by the deactivation is finished on return.
  void stop() {
    if (!plugIn || !plugIn->IsActive()) return;
    clk::runAdvancing([&] {
      plugIn->Deactivate();
      DrainGlobalSerialQueue();
    });
  }

  // The personality goes in before the device, since matching happens when the device is plugged.
  // Tests that expect sub-devices pass 0x2000 as flags, those that expect one plain device pass 0.
  IOUSBHostDevice* plugDevice(UInt16 productID, UInt32 flags, UInt32 location) {
    addPersonality(productID, flags, {48000, 44100}, {24});
    return plug(makeAudioClass2(productID, location));
  }

  // Reads an object list the way the host does. There is room for 16 ids, 64 bytes, and the
  // returned byte size cuts the vector down: two devices give 8 bytes and so two ids.
  std::vector<AudioObjectID> listed(
      AudioObjectPropertySelector selector = kAudioPlugInPropertyDeviceList) const {
    const AudioObjectPropertyAddress address{selector, kAudioObjectPropertyScopeGlobal, 0};
    std::vector<AudioObjectID> ids(16);
    UInt32 size = 0;
    plugIn->GetPropertyData(kAudioObjectPlugInObject, 0, address, 0, nullptr,
                            UInt32(ids.size() * sizeof(AudioObjectID)), size, ids.data());
    ids.resize(size / sizeof(AudioObjectID));
    return ids;
  }
  // Lets virtual time run until the list has exactly this many devices, for at most two seconds of
  // it. Arrival and removal happen asynchronously, so tests wait here before they look at ids or
  // reports.
  bool waitForListed(size_t count) {
    return kext_test::advanceUntil([&] { return listed().size() == count; }, 2000 * kMs);
  }

  // 'uidd' for a UID.
  AudioObjectID deviceForUID(CFStringRef uid) const {
    const AudioObjectPropertyAddress address{kAudioPlugInPropertyTranslateUIDToDevice,
                                             kAudioObjectPropertyScopeGlobal, 0};
    // Starts as a value that is not kAudioObjectUnknown, so a lookup that writes nothing cannot
    // pass for one that found nothing.
    AudioObjectID found = 0xFFFF;
    UInt32 size = 0;
    // The qualifier is the string reference itself, so its address and the size of a pointer are
    // passed, not the characters.
    plugIn->GetPropertyData(kAudioObjectPlugInObject, 0, address, sizeof uid, &uid, sizeof found,
                            size, &found);
    EXPECT_EQ(size, sizeof found);
    return found;
  }

  // True when the id is mapped to an object of this class or one derived from it. An id without an
  // object gives a null pointer, which the cast keeps null, so is<VQUSBAudioObject> asks whether
  // the id is still in use at all.
  template <class Kind>
  static bool is(AudioObjectID id) {
    VQUSBAudioObjectMap::Reference object(id);
    return dynamic_cast<Kind*>(object.Get()) != nullptr;
  }

  RecordingHost host;
  VQUSBAudioPlugIn* plugIn = nullptr;
};

TEST_F(DiscoveryTest, DevicesPresentAtStartAndPluggedLaterAppear) {
  ASSERT_NE(plugDevice(velmor_ids::kQK20ProductId, 0, 0x14100000), nullptr);
  start();
  ASSERT_EQ(listed().size(), 1u);
  EXPECT_TRUE(host.TakeChanges().empty()) << "the start reports nothing";
  // Plugged while the plug-in runs, so this device can only arrive by notification. It uses
  // another location than the first, as both are present together.
  ASSERT_NE(plugDevice(velmor_ids::kTK3ProductId, 0, 0x14200000), nullptr);
  ASSERT_TRUE(waitForListed(2));
  EXPECT_EQ(listed(kAudioObjectPropertyOwnedObjects), listed());
  // One report for one arrival, although two properties changed with it.
  EXPECT_EQ(host.TakeChanges(), std::vector<RecordingHost::Changed>{kListChanged});
  for (AudioObjectID id : listed()) EXPECT_TRUE(is<VQUSBAudioDevice>(id));
}

// The length of kinds is the number of sub-devices expected, and each entry the class expected at
// that index. Only "S" and "A" are tied to a class; with any other letter the test demands that
// the sub-device is neither of those two.
struct SplitCase {
  const char* name;
  UInt16 productID;
  std::vector<const char*> kinds;
};
// googletest finds this overload by the argument's type and uses it in its messages; without it
// the struct would be printed as raw bytes.
void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << c.name;
}

class SplitDeviceTest : public DiscoveryTest, public testing::WithParamInterface<SplitCase> {};

// Unplugging removes every object of the kernel device with one report.
TEST_P(SplitDeviceTest, SubDevicesInTheirOrderAndAllGoWithOneReport) {
  ASSERT_NE(plugDevice(GetParam().productID, 0x2000, 0x14100000), nullptr);
  start();
  const std::vector<AudioObjectID> ids = listed();
  ASSERT_EQ(ids.size(), GetParam().kinds.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    VQUSBAudioObjectMap::Reference object(ids[i]);
    auto* sub = dynamic_cast<VQUSBAudioSubDevice*>(object.Get());
    ASSERT_NE(sub, nullptr);
    // Held as a std::string so that the comparisons below compare text and not pointers.
    const std::string kind = GetParam().kinds[i];
    // The position in the published list has to be the sub-device's own index, so the list order
    // is part of what is tested.
    EXPECT_EQ(sub->GetIndex(), UInt32(i));
    EXPECT_EQ(kind == "S", dynamic_cast<VQUSBAudioDeviceS*>(sub) != nullptr) << i;
    EXPECT_EQ(kind == "A", dynamic_cast<VQUSBAudioDeviceA*>(sub) != nullptr) << i;
    EXPECT_TRUE(sub->IsActive());
  }
  unplug(plugged.back());
  // The device is gone, so it is taken out of the harness's list too, which would otherwise have
  // it unplugged a second time at the end.
  plugged.pop_back();
  ASSERT_TRUE(waitForListed(0));
  // Queued work is finished before the checks, so a second report that came late would be counted
  // and objects released late are gone from the map.
  clk::runAdvancing([] { DrainGlobalSerialQueue(); });
  EXPECT_EQ(host.TakeChanges(), std::vector<RecordingHost::Changed>{kListChanged});
  for (AudioObjectID id : ids) EXPECT_FALSE(is<VQUSBAudioObject>(id)) << id;
}

// The name of each row becomes the end of its test's name, so it has to be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Groups, SplitDeviceTest,
    testing::Values(
        SplitCase{"GameVoice", velmor_ids::kQK20ProductId, {"S", "A"}},
        SplitCase{"StreamVoice", vqusbaudio::kStreamVoiceModelIDs[1], {"S", "S", "A"}},
        SplitCase{"StreamVoiceAux", vqusbaudio::kStreamVoiceAuxModelIDs[0], {"S", "S", "S", "A"}},
        SplitCase{"DawThru", vqusbaudio::kDawThruModelIDs[0], {"D", "I"}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// Each device takes four ids (its own, two streams, the clock control);
// the split service's device that told its flags took four too, unused.
TEST_F(DiscoveryTest, ASplitServiceConsumesTheIdsOfTheDeviceItsFlagsWereReadFrom) {
  ASSERT_NE(plugDevice(velmor_ids::kQK20ProductId, 0x2000, 0x14100000), nullptr);
  // Asking for the next id uses one up, hence the +1 below. If this returns 10, the device that
  // was only asked for its flags has 11 to 14, the first sub-device is 15 and the second 19. It
  // must be read before start(), which hands out the others.
  const AudioObjectID before = VQUSBAudioObjectMap::GetNextObjectID();
  start();
  const std::vector<AudioObjectID> ids = listed();
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[0], before + 1 + 4);
  EXPECT_EQ(ids[1], ids[0] + 4);
  // The ids in the gap, 11 to 14 in the example above, must not lead to an object any more.
  for (AudioObjectID unused = before + 1; unused < ids[0]; ++unused) {
    EXPECT_FALSE(is<VQUSBAudioObject>(unused)) << unused;
  }
}

TEST_F(DiscoveryTest, OneBadServiceDoesNotStopTheOthers) {
  IOUSBHostDevice* bad = plugDevice(velmor_ids::kQK20ProductId, 0x2000, 0x14100000);
  ASSERT_NE(bad, nullptr);
  ASSERT_NE(plugDevice(velmor_ids::kTK3ProductId, 0, 0x14200000), nullptr);
  // Its user client cannot be opened: no device object of it activates.
  driverOf(bad)->removeProperty("IOUserClientClass");
  // The property was removed before the start, so the failure happens during the first discovery,
  // where both services are handled in one go.
  start();
  const std::vector<AudioObjectID> ids = listed();
  ASSERT_EQ(ids.size(), 1u);
  VQUSBAudioObjectMap::Reference device(ids[0]);
  auto* good = dynamic_cast<VQUSBAudioDevice*>(device.Get());
  ASSERT_NE(good, nullptr);
  // The plain device of the second service, not a sub-device of the first.
  EXPECT_EQ(dynamic_cast<VQUSBAudioSubDevice*>(good), nullptr);
  EXPECT_TRUE(good->IsActive());
}

// A device of the test's own holds one of the kernel device's four ports,
// so the last of four sub-devices cannot activate: the whole set goes with
// it, giving its three ports back, and the other service stays.
TEST_F(DiscoveryTest, ALaterSiblingThatFailsTakesItsWholeSetWithIt) {
  ASSERT_NE(plugDevice(vqusbaudio::kStreamVoiceAuxModelIDs[0], 0x2000, 0x14100000), nullptr);
  // Looked up while only one device is plugged, so the first service of the iterator is certain to
  // be the driver of that device.
  io_iterator_t services = 0;
  ASSERT_EQ(IOServiceGetMatchingServices(kIOMasterPortDefault,
                                         IOServiceMatching("VelmorUSBAudioDevice3"), &services),
            kIOReturnSuccess);
  const AudioObjectID ownID = VQUSBAudioObjectMap::GetNextObjectID();
  auto* own = new VQUSBAudioDevice(ownID, IOIteratorNext(services));
  IOObjectRelease(services);
  ASSERT_TRUE(VQUSBAudioObjectMap::MapObject(ownID, own));
  // Activated before the plug-in starts, so its port is already taken: one here and three for the
  // first sub-devices make four, and the fourth sub-device finds none.
  clk::runAdvancing([&] { own->Activate(); });
  ASSERT_NE(plugDevice(velmor_ids::kTK3ProductId, 0, 0x14200000), nullptr);
  start();
  std::vector<AudioObjectID> ids = listed();
  // Only the plain device remains. The three sub-devices that could have connected must not be
  // listed without their sibling.
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_FALSE(is<VQUSBAudioSubDevice>(ids[0]));
  clk::runAdvancing([&] { own->Deactivate(); });
  VQUSBAudioObjectMap::UnmapObject(ownID, own);
  // With the test's own device out of the way, a new start must list four sub-devices and the
  // plain device, five in all. The four need every port, so none may still be held from the failed
  // attempt.
  stop();
  start();
  ids = listed();
  ASSERT_EQ(ids.size(), 5u);
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(is<VQUSBAudioSubDevice>(ids[i])) << i;
}

// A model of four sub-devices has four connections and four notification
// ports on one kernel device: a restart brings all four back.
TEST_F(DiscoveryTest, FourSubDevicesConnectAgainAfterARestart) {
  ASSERT_NE(plugDevice(vqusbaudio::kStreamVoiceAuxModelIDs[0], 0x2000, 0x14100000), nullptr);
  start();
  ASSERT_EQ(listed().size(), 4u);
  // Two rounds, because the second also depends on the first restart's connections having been
  // given back.
  for (int restart = 0; restart < 2; ++restart) {
    stop();
    start();
    const std::vector<AudioObjectID> ids = listed();
    ASSERT_EQ(ids.size(), 4u) << restart;
    for (AudioObjectID id : ids) {
      VQUSBAudioObjectMap::Reference device(id);
      ASSERT_NE(device.Get(), nullptr);
      EXPECT_TRUE(device.Get()->IsActive());
    }
  }
}

TEST_F(DiscoveryTest, UIDLookupFindsAPublishedUIDAndNothingElse) {
  ASSERT_NE(plugDevice(velmor_ids::kQK20ProductId, 0, 0x14100000), nullptr);
  start();
  ASSERT_EQ(listed().size(), 1u);
  // The reference keeps the object alive while its UID is read and looked up.
  VQUSBAudioObjectMap::Reference device(listed()[0]);
  // The copied string belongs to the caller, and the wrapper releases it.
  CACFString uid(static_cast<VQUSBAudioDevice*>(device.Get())->CopyDeviceUID());
  ASSERT_TRUE(uid.IsValid());
  EXPECT_EQ(deviceForUID(uid.GetCFString()), listed()[0]);
  // An unknown UID is a normal answer with the unknown object's id, not an error, and so is a null
  // string in the next check.
  EXPECT_EQ(deviceForUID(CFSTR("VelmorUSBAudioEngine2:nothing")), kAudioObjectUnknown);
  EXPECT_EQ(deviceForUID(nullptr), kAudioObjectUnknown);
  const AudioObjectPropertyAddress address{kAudioPlugInPropertyTranslateUIDToDevice,
                                           kAudioObjectPropertyScopeGlobal, 0};
  AudioObjectID found = 0;
  UInt32 size = 0;
  CFStringRef text = uid.GetCFString();
  // Wrong sizes throw instead of giving an answer: first a qualifier of 4 bytes where a pointer
  // takes 8, then an output of 3 bytes where an object id takes 4.
  EXPECT_THROW(plugIn->GetPropertyData(1, 0, address, 4, &text, sizeof found, size, &found),
               CAException);
  EXPECT_THROW(plugIn->GetPropertyData(1, 0, address, sizeof text, &text, 3, size, &found),
               CAException);
}

struct PropertyCase {
  const char* name;
  AudioObjectPropertySelector selector;
  AudioObjectPropertyScope scope;
  bool has;
};
void PrintTo(const PropertyCase& c, std::ostream* os) {
  *os << c.name;
}

class PlugInPropertyTest : public DiscoveryTest,
                           public testing::WithParamInterface<PropertyCase> {};

// Settability is asked only where the property exists. Owned objects are the exception among the
// rows: they are answered on the input scope too, while the device list and the manufacturer are
// refused outside the global one.
TEST_P(PlugInPropertyTest, HasOnlyOnTheGlobalScopeAndNoneIsSettable) {
  start();
  const AudioObjectPropertyAddress address{GetParam().selector, GetParam().scope, 0};
  EXPECT_EQ(plugIn->HasProperty(1, 0, address), GetParam().has);
  if (GetParam().has) {
    EXPECT_FALSE(plugIn->IsPropertySettable(1, 0, address));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Selectors, PlugInPropertyTest,
    testing::Values(PropertyCase{"DeviceList", kAudioPlugInPropertyDeviceList,
                                 kAudioObjectPropertyScopeGlobal, true},
                    PropertyCase{"DeviceListInput", kAudioPlugInPropertyDeviceList,
                                 kAudioObjectPropertyScopeInput, false},
                    PropertyCase{"OwnedInput", kAudioObjectPropertyOwnedObjects,
                                 kAudioObjectPropertyScopeInput, true},
                    PropertyCase{"Manufacturer", kAudioObjectPropertyManufacturer,
                                 kAudioObjectPropertyScopeGlobal, true},
                    PropertyCase{"ManufacturerOutput", kAudioObjectPropertyManufacturer,
                                 kAudioObjectPropertyScopeOutput, false},
                    PropertyCase{"ResourceBundle", kAudioPlugInPropertyResourceBundle,
                                 kAudioObjectPropertyScopeGlobal, true},
                    PropertyCase{"TranslateUID", kAudioPlugInPropertyTranslateUIDToDevice,
                                 kAudioObjectPropertyScopeGlobal, true}),
    [](const testing::TestParamInfo<PropertyCase>& info) { return info.param.name; });

TEST_F(DiscoveryTest, ManufacturerAndResourceBundleAreConstantStrings) {
  start();
  for (auto [selector, expected] : {std::pair<AudioObjectPropertySelector, const char*>{
                                        kAudioObjectPropertyManufacturer, "Velmor"},
                                    std::pair<AudioObjectPropertySelector, const char*>{
                                        kAudioPlugInPropertyResourceBundle, ""}}) {
    const AudioObjectPropertyAddress address{selector, kAudioObjectPropertyScopeGlobal, 0};
    CFStringRef text = nullptr;
    UInt32 size = 0;
    // One byte less than a pointer needs, so the call must throw before it stores a string
    // reference.
    EXPECT_THROW(plugIn->GetPropertyData(1, 0, address, 0, nullptr, 7, size, &text), CAException);
    plugIn->GetPropertyData(1, 0, address, 0, nullptr, sizeof text, size, &text);
    ASSERT_EQ(size, sizeof text);
    // The getter hands over a reference that the caller has to release, which this wrapper does.
    CACFString held(text);
    CACFString wanted(CFStringCreateWithCString(nullptr, expected, kCFStringEncodingUTF8));
    EXPECT_EQ(CFStringCompare(text, wanted.GetCFString(), 0), kCFCompareEqualTo);
  }
}

TEST_F(DiscoveryTest, AHundredPlugCyclesLeaveNoDeviceBehind) {
  start();
  // Added once, outside the loop. The cycles therefore use plug() directly, as plugDevice() would
  // add the same personality again every time.
  addPersonality(velmor_ids::kQK20ProductId, 0x2000, {48000, 44100}, {24});
  for (int cycle = 0; cycle < 100; ++cycle) {
    IOUSBHostDevice* device = plug(makeAudioClass2(velmor_ids::kQK20ProductId, 0x14100000));
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(waitForListed(2)) << cycle;
    unplug(device);
    plugged.pop_back();
    ASSERT_TRUE(waitForListed(0)) << cycle;
  }
  clk::runAdvancing([] { DrainGlobalSerialQueue(); });
  // Two reports per cycle, one when the pair of sub-devices appears and one when it goes, make
  // 200. A report per sub-device would give 400.
  EXPECT_EQ(host.TakeChanges().size(), 200u);
}

const char* const kUSBFamily = "/System/Library/Extensions/IOUSBFamily.kext";
const char* const kHALBundle = "/Library/Audio/Plug-Ins/HAL/VelmorQuenhardtUSBAudio.driver";
// A list entry holds the vendor id in the upper 16 bits and the product id in the lower: vendor
// 0x1234 with product 0x5678 would be 0x12345678. The vendor id is widened before the shift, and
// the result is signed, so vendor ids from 0x8000 on give negative numbers.
const SInt32 kQK20Model =
    SInt32((UInt32{velmor_ids::kUsbVendorId} << 16) | velmor_ids::kQK20ProductId);

// Listed models in their first configuration: no driver takes them until a
// test adds a personality, which then matches only what is plugged after.
class ReEnumerationTest : public DiscoveryTest {
 protected:
  void SetUp() override {
    root.copyIn(std::string(VELMOR_STAGE_DIR) + kUSBFamily, kUSBFamily);
    root.copyIn(NO_DEVICE_INTERFACE_PLUGIN,
                "/System/Library/Extensions/NoDeviceInterfacePlugIn.bundle");
    DiscoveryTest::SetUp();
    // Done after the base set-up, so that the catalogue is empty when the test body begins and a
    // device plugged there stays without a driver.
    gIOCatalogue->removeAllDrivers();
  }
  // Adoption has to come first, because the harness's teardown works from the plugged list, and a
  // re-enumeration leaves that list with services that are gone.
  void TearDown() override {
    adoptCurrentDevices();
    DiscoveryTest::TearDown();
  }

  // The plug-in bundle's list, as the XML values of its array.
  void listModels(const std::string& values) {
    root.write(std::string(kHALBundle) + "/Contents/Info.plist",
               plistXML("<dict><key>CFBundleIdentifier</key><string>test</string>"
                        "<key>MultiConfigModels</key><array>" +
                        values + "</array></dict>"));
  }
  static std::string integer(SInt64 value) {
    return "<integer>" + std::to_string(value) + "</integer>";
  }

  // How long the procedure took, in ms of virtual time.
  UInt64 reEnumerate() {
    const UInt64 before = clk::nowNanos();
    clk::runAdvancing([&] { plugIn->ReEnumerateDevices(); });
    return (clk::nowNanos() - before) / kMs;
  }

  // Re-enumerated devices are new services: the harness unplugs those.
  void adoptCurrentDevices() {
    plugged.clear();
    io_iterator_t services = 0;
    if (IOServiceGetMatchingServices(kIOMasterPortDefault, IOServiceMatching("IOUSBDevice"),
                                     &services) != kIOReturnSuccess) {
      return;
    }
    // Each service from the iterator comes with a reference that is released at the end of the
    // round; a zero ends the loop.
    while (io_service_t service = IOIteratorNext(services)) {
      OSObject* object = platform::iokit::copyKernelObject(service);
      // The cast gives null for a missing object or one of another class, so such services are
      // passed over, while the copied object is released in either case.
      if (auto* device = OSDynamicCast(IOUSBHostDevice, object)) plugged.push_back(device);
      if (object) object->release();
      IOObjectRelease(service);
    }
    IOObjectRelease(services);
  }

  // The returned object is the simulated hardware, not the kernel's service for it, so its reset
  // count stays readable after a re-enumeration has replaced the service.
  std::shared_ptr<sim::SimulatedUsbDevice> plugInFirstConfiguration(UInt32 location) {
    auto device = makeAudioClass2(velmor_ids::kQK20ProductId, location);
    auto profile = device->profile();
    profile.initialConfiguration = 1;
    // Built from the changed profile alone, so the clock and rate answers are set on it again.
    // That must precede plug(), since a driver that matches starts asking at once.
    auto configured = std::make_shared<sim::SimulatedUsbDevice>(profile);
    configured->responder().setClock(0x29, 48000, {{44100, 48000, 0}, {88200, 96000, 0}});
    configured->responder().setClock(0x28, 48000, {});
    configured->responder().setClockSourceNames({"Internal"});
    configured->responder().setSampleRate(48000);
    // An EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
    EXPECT_NE(plug(configured), nullptr);
    return configured;
  }

  // A USB device whose plug-in gives no device interface.
  void plugUnaskable(UInt32 location) {
    IOUSBHostDevice* device = plug(makeAudioClass2(velmor_ids::kTK3ProductId, location));
    ASSERT_NE(device, nullptr);
    // The property maps a plug-in type to the bundle that serves it, here the one SetUp copied in.
    // Dictionary and device each retain what they are given, so the references made here are
    // released at the end.
    OSDictionary* types = OSDictionary::withCapacity(1);
    OSString* path = OSString::withCString("NoDeviceInterfacePlugIn.bundle");
    types->setObject("9DC7B780-9EC0-11D4-A54F-000A27052861", path);
    device->setProperty("IOCFPlugInTypes", types);
    path->release();
    types->release();
  }

  TemporaryRoot root;
};

TEST_F(ReEnumerationTest, WithoutTheListTheDevicesAreScannedOnceAfterTheWait) {
  auto device = plugInFirstConfiguration(0x14100000);
  start();
  // Just the initial wait of three seconds; no pass with a reset follows it.
  EXPECT_EQ(reEnumerate(), 3000u);
  EXPECT_EQ(device->resetCount(), 0);
}

TEST_F(ReEnumerationTest, AListedDeviceIsResetAndReEnumeratedIntoTheDriversConfiguration) {
  auto device = plugInFirstConfiguration(0x14100000);
  // Added after plugging, so the device stays in its first configuration until the procedure makes
  // it appear anew, and only then does the driver match.
  addPersonality(velmor_ids::kQK20ProductId, 0, {48000, 44100}, {24});
  start();
  // Skipped entries first: not numbers, another model.
  listModels("<string>x</string><real>1.5</real>" + integer(kQK20Model + 1) + integer(kQK20Model));
  // Reset 1.5 s after it was found, re-enumerated 1.5 s later; the scan
  // after 1.5 s finds it in the driver's configuration (its start takes a
  // few ms of the re-enumeration).
  const UInt64 elapsed = reEnumerate();
  // One pass is three waits of 1.5 s, 4500 ms, after the first 3000 ms: at least 7500 ms. The
  // upper bound of 9000 ms leaves room for the driver's start but not for a second pass, which
  // would end at 12000 ms or later.
  EXPECT_GE(elapsed, 3000u + 4500u);
  EXPECT_LT(elapsed, 3000u + 4500u + 1500u);
  EXPECT_GE(device->resetCount(), 1);
  EXPECT_TRUE(waitForListed(1)) << "the driven device appears";
}

TEST_F(ReEnumerationTest, ADeviceStuckInItsFirstConfigurationEndsTheProcedureAtTheTenthPass) {
  auto device = plugInFirstConfiguration(0x14100000);
  start();
  listModels(integer(kQK20Model));
  // No personality is added, so the device comes back in its first configuration after each reset.
  // Ten passes of 4500 ms after the first 3000 ms make 48000 ms, with one reset in each.
  EXPECT_EQ(reEnumerate(), 3000u + 10 * 4500u);
  EXPECT_EQ(device->resetCount(), 10);
  EXPECT_TRUE(listed().empty());
}

TEST_F(ReEnumerationTest, ADeviceInAnotherConfigurationIsLeftAlone) {
  // Added before plugging this time, so the driver has already moved the device out of its first
  // configuration when the procedure looks at it.
  addPersonality(velmor_ids::kQK20ProductId, 0, {48000, 44100}, {24});
  auto device = plugInFirstConfiguration(0x14100000);
  start();
  listModels(integer(kQK20Model));
  // Counted after the driver has started, so only a reset by the procedure itself can make the
  // difference.
  const int resets = device->resetCount();
  EXPECT_EQ(reEnumerate(), 3000u);
  EXPECT_EQ(device->resetCount(), resets);
}

struct FailedQueryCase {
  const char* name;
  bool unaskableFirst;
  UInt64 elapsedMs;
  int resets;
};
void PrintTo(const FailedQueryCase& c, std::ostream* os) {
  *os << c.name;
}

class FailedQueryTest : public ReEnumerationTest,
                        public testing::WithParamInterface<FailedQueryCase> {};

// The device that cannot be asked is not a listed model, yet it ends the procedure. Placed first,
// it does so before the listed device is reached: 3000 ms and no reset. Placed second, the listed
// device still gets its one pass, 7500 ms in all, but not the further nine it would have when
// alone.
TEST_P(FailedQueryTest, ADeviceWithoutItsInterfaceStopsTheProcedure) {
  if (GetParam().unaskableFirst) plugUnaskable(0x14200000);
  auto device = plugInFirstConfiguration(0x14100000);
  if (!GetParam().unaskableFirst) plugUnaskable(0x14200000);
  start();
  listModels(integer(kQK20Model));
  EXPECT_EQ(reEnumerate(), GetParam().elapsedMs);
  EXPECT_EQ(device->resetCount(), GetParam().resets);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, FailedQueryTest,
    testing::Values(FailedQueryCase{"BeforeTheListedDevice", true, 3000, 0},
                    FailedQueryCase{"AfterTheListedDevice", false, 3000 + 4500, 1}),
    [](const testing::TestParamInfo<FailedQueryCase>& info) { return info.param.name; });

}  // namespace
