// The IOUSBLib plug-in, found through the device's plug-in types and
// CFPlugIn, on devices of the simulated bus.

#include <IOKit/IOKitLib.h>
#include <IOKit/usb/IOUSBHostDevice.h>
#include <IOKit/usb/IOUSBLib.h>
#include <PlatformIOKit/KernelObjects.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TemporaryRoot.h"
#include "UsbTestDevices.h"

using usb_test::kVendor;
using usb_test::makeDevice;
using usb_test::numberProperty;
using usb_test::vendorMatching;

namespace {

// Plugs one simulated device into the bus before each test, finds it again through IOKit matching
// and drives it through the CFPlugIn device interface. Expectations look at both ends: answers
// from the interface, and the kernel-side device_ object, which lives in the same process.
// Re-enumeration replaces the service, so teardown unplugs whatever matches at that moment and
// does not rely on device_. Services and interfaces handed out by the helpers carry references
// that the tests must release.
const char* kUSBFamily = "/System/Library/Extensions/IOUSBFamily.kext";

// Every returned service carries the reference IOIteratorNext gave it, so the caller must release
// each one. A failed lookup gives an empty vector, just like no match. The matching dictionary is
// not released here because IOServiceGetMatchingServices consumes it.
std::vector<io_service_t> matchingDevices() {
  io_iterator_t iterator = 0;
  std::vector<io_service_t> services;
  if (IOServiceGetMatchingServices(kIOMasterPortDefault, vendorMatching(), &iterator) !=
      kIOReturnSuccess) {
    return services;
  }
  while (io_service_t service = IOIteratorNext(iterator)) services.push_back(service);
  IOObjectRelease(iterator);
  return services;
}

// Used both as the notification callback and by direct call. IOKit arms a matching notification
// again once its iterator has been run to the end, so the loop must not stop early. A service
// without the property is recorded as "-1".
void drainInto(void* refcon, io_iterator_t iterator) {
  auto* seen = static_cast<std::vector<std::string>*>(refcon);
  while (io_service_t service = IOIteratorNext(iterator)) {
    seen->push_back(std::to_string(numberProperty(service, "locationID")));
    IOObjectRelease(service);
  }
}

class USBDeviceInterfaceTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::path target = platform::hostPath(kUSBFamily);
    std::filesystem::create_directories(target.parent_path());
    // The copy creates the last directory but not its parents, hence create_directories first.
    // Without the recursive option the subdirectories of the bundle would be left out.
    std::filesystem::copy(std::string(VELMOR_STAGE_DIR) + kUSBFamily, target,
                          std::filesystem::copy_options::recursive);
    device_ = bus_.plug(makeDevice(0x0101, 0x14100000));
    std::vector<io_service_t> services = matchingDevices();
    // The reference in services[0] passes to service_, and TearDown releases it.
    ASSERT_EQ(services.size(), 1u);
    service_ = services[0];
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when an ASSERT ends SetUp early, and then service_ is still 0.
    if (service_) IOObjectRelease(service_);
    // The device, or the one re-enumeration put in its place.
    for (io_service_t service : matchingDevices()) {
      // The kernel object comes back with a reference of its own, which has to outlast the unplug
      // call and is dropped after it.
      OSObject* object = platform::iokit::copyKernelObject(service);
      bus_.unplug(OSDynamicCast(IOUSBHostDevice, object));
      object->release();
      IOObjectRelease(service);
    }
  }

  // Works in two steps: create the plug-in for the service, then ask it for the device interface.
  // Either failure gives nullptr; on success the caller owns one reference and ends it with
  // Release.
  static IOUSBDeviceInterface** deviceInterface(io_service_t service) {
    IOCFPlugInInterface** plugIn = nullptr;
    SInt32 score = 0;
    if (IOCreatePlugInInterfaceForService(service, kIOUSBDeviceUserClientTypeID,
                                          kIOCFPlugInInterfaceID, &plugIn,
                                          &score) != kIOReturnSuccess) {
      return nullptr;
    }
    IOUSBDeviceInterface** device = nullptr;
    HRESULT result = (*plugIn)->QueryInterface(plugIn, CFUUIDGetUUIDBytes(kIOUSBDeviceInterfaceID),
                                               reinterpret_cast<LPVOID*>(&device));
    // The device interface holds its own reference from QueryInterface, so it outlives the plug-in
    // interface destroyed here.
    IODestroyPlugInInterface(plugIn);
    return result == 0 ? device : nullptr;
  }

  TemporaryRoot root_;
  sim::UsbBus bus_;
  IOUSBHostDevice* device_ = nullptr;
  io_service_t service_ = 0;
};

TEST_F(USBDeviceInterfaceTest, ReadsVendorProductLocationAndConfiguration) {
  IOUSBDeviceInterface** device = deviceInterface(service_);
  ASSERT_NE(device, nullptr);
  UInt16 vendor = 0;
  UInt16 product = 0;
  UInt32 location = 0;
  // Starts at a value the test does not expect, so a call that writes nothing cannot pass for
  // configuration 0.
  UInt8 configuration = 0xFF;
  EXPECT_EQ((*device)->GetDeviceVendor(device, &vendor), kIOReturnSuccess);
  EXPECT_EQ((*device)->GetDeviceProduct(device, &product), kIOReturnSuccess);
  EXPECT_EQ((*device)->GetLocationID(device, &location), kIOReturnSuccess);
  EXPECT_EQ((*device)->GetConfiguration(device, &configuration), kIOReturnSuccess);
  EXPECT_EQ(vendor, kVendor);
  EXPECT_EQ(product, 0x0101);
  EXPECT_EQ(location, 0x14100000u);
  EXPECT_EQ(configuration, 0);
  // The change is made on the kernel object, behind the interface's back. The second read must
  // therefore fetch the current configuration and not one remembered from creation.
  ASSERT_EQ(device_->setConfiguration(1, false), kIOReturnSuccess);
  EXPECT_EQ((*device)->GetConfiguration(device, &configuration), kIOReturnSuccess);
  EXPECT_EQ(configuration, 1);
  CFUUIDRef factory =
      CFUUIDGetConstantUUIDWithBytes(nullptr, 0x45, 0x47, 0xA8, 0xAA, 0x9E, 0xF3, 0x11, 0xD4, 0xA9,
                                     0xBD, 0x00, 0x0A, 0x27, 0x05, 0x28, 0x61);
  // The device interface alone keeps the instance counted, since deviceInterface has already
  // destroyed the plug-in interface. Its Release returns 0 and the factory's count falls to 0 with
  // it.
  EXPECT_EQ(CFPlugInGetInstanceCountForFactory(factory), 1);
  EXPECT_EQ((*device)->Release(device), 0u);
  EXPECT_EQ(CFPlugInGetInstanceCountForFactory(factory), 0);
}

TEST_F(USBDeviceInterfaceTest, OpenIsExclusiveAndChangesNeedIt) {
  IOUSBDeviceInterface** first = deviceInterface(service_);
  IOUSBDeviceInterface** second = deviceInterface(service_);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ((*first)->USBDeviceOpen(first), kIOReturnSuccess);
  // The two interfaces are separate instances on one service, so the open held by the first shuts
  // out the second. Close, reset and re-enumerate on the second then report that it is not open.
  EXPECT_EQ((*second)->USBDeviceOpen(second), kIOReturnExclusiveAccess);
  EXPECT_EQ((*second)->USBDeviceClose(second), kIOReturnNotOpen);
  EXPECT_EQ((*second)->ResetDevice(second), kIOReturnNotOpen);
  EXPECT_EQ((*second)->USBDeviceReEnumerate(second, 0), kIOReturnNotOpen);
  EXPECT_EQ((*first)->USBDeviceClose(first), kIOReturnSuccess);
  // Succeeds because the first instance has closed. The second stays open from here, which gives
  // its final Release something to close.
  EXPECT_EQ((*second)->USBDeviceOpen(second), kIOReturnSuccess);
  (*first)->Release(first);
  // Releasing the last reference closes what the instance had open.
  (*second)->Release(second);
  EXPECT_FALSE(device_->isOpen());
}

TEST_F(USBDeviceInterfaceTest, ResetUnconfiguresTheDeviceWithoutReEnumeratingIt) {
  IOUSBDeviceInterface** device = deviceInterface(service_);
  ASSERT_NE(device, nullptr);
  ASSERT_EQ((*device)->USBDeviceOpen(device), kIOReturnSuccess);
  // Configuration 1 is set first so that the 0 read after the reset shows a real change.
  ASSERT_EQ(device_->setConfiguration(1, false), kIOReturnSuccess);
  EXPECT_EQ((*device)->ResetDevice(device), kIOReturnSuccess);
  UInt8 configuration = 0xFF;
  EXPECT_EQ((*device)->GetConfiguration(device, &configuration), kIOReturnSuccess);
  EXPECT_EQ(configuration, 0);
  EXPECT_EQ((*device)->USBDeviceClose(device), kIOReturnSuccess);
  (*device)->Release(device);
  std::vector<io_service_t> now = matchingDevices();
  ASSERT_EQ(now.size(), 1u);
  // Compares the underlying objects. The same service must still be registered, where a
  // re-enumeration would have put a new one in its place.
  EXPECT_TRUE(IOObjectIsEqualTo(now[0], service_));
  IOObjectRelease(now[0]);
}

TEST_F(USBDeviceInterfaceTest, ReEnumerationUnplugsAndReplugsTheDevice) {
  IONotificationPortRef port = IONotificationPortCreate(kIOMasterPortDefault);
  std::vector<std::string> matched;
  std::vector<std::string> terminated;
  io_iterator_t matchedIterator = 0;
  io_iterator_t terminatedIterator = 0;
  // Services that already match are delivered in the returned iterator and not through the
  // callback. Both iterators are drained by hand below, which also arms the notifications before
  // the device is re-enumerated.
  ASSERT_EQ(IOServiceAddMatchingNotification(port, kIOFirstMatchNotification, vendorMatching(),
                                             drainInto, &matched, &matchedIterator),
            kIOReturnSuccess);
  ASSERT_EQ(IOServiceAddMatchingNotification(port, kIOTerminatedNotification, vendorMatching(),
                                             drainInto, &terminated, &terminatedIterator),
            kIOReturnSuccess);
  drainInto(&matched, matchedIterator);
  drainInto(&terminated, terminatedIterator);
  // The device plugged in by SetUp shows up in this first drain as "336592896", the decimal form
  // of 0x14100000. It is cleared so that the later check sees just the replugged device.
  ASSERT_EQ(matched, std::vector<std::string>{std::to_string(0x14100000)});
  matched.clear();

  IOUSBDeviceInterface** device = deviceInterface(service_);
  ASSERT_NE(device, nullptr);
  ASSERT_EQ((*device)->USBDeviceOpen(device), kIOReturnSuccess);
  EXPECT_EQ((*device)->USBDeviceReEnumerate(device, 0), kIOReturnSuccess);
  // The interface can still be called after its device has gone, but it stays tied to the old
  // device and does not move to the new one.
  EXPECT_EQ((*device)->USBDeviceOpen(device), kIOReturnNoDevice);
  (*device)->Release(device);

  CFRunLoopAddSource(CFRunLoopGetCurrent(), IONotificationPortGetRunLoopSource(port),
                     kCFRunLoopDefaultMode);
  // A zero timeout handles what is ready without waiting, so a lost notification fails the test
  // and does not hang it. Several passes leave room for the two notifications to arrive
  // separately.
  for (int pass = 0; pass < 4; ++pass) CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
  CFRunLoopRemoveSource(CFRunLoopGetCurrent(), IONotificationPortGetRunLoopSource(port),
                        kCFRunLoopDefaultMode);
  EXPECT_EQ(terminated, std::vector<std::string>{std::to_string(0x14100000)});
  EXPECT_EQ(matched, std::vector<std::string>{std::to_string(0x14100000)});

  std::vector<io_service_t> now = matchingDevices();
  ASSERT_EQ(now.size(), 1u);
  // The replugged device has the same location but is a new service, so identity and not
  // locationID tells the two apart. It needs a new interface, which can be opened at once.
  EXPECT_FALSE(IOObjectIsEqualTo(now[0], service_));
  EXPECT_EQ(numberProperty(now[0], "locationID"), 0x14100000);
  IOUSBDeviceInterface** replugged = deviceInterface(now[0]);
  ASSERT_NE(replugged, nullptr);
  EXPECT_EQ((*replugged)->USBDeviceOpen(replugged), kIOReturnSuccess);
  (*replugged)->Release(replugged);
  IOObjectRelease(now[0]);

  IOObjectRelease(matchedIterator);
  IOObjectRelease(terminatedIterator);
  IONotificationPortDestroy(port);
}

TEST_F(USBDeviceInterfaceTest, AServiceWithoutPlugInTypesHasNoPlugIn) {
  io_iterator_t parents = 0;
  ASSERT_EQ(IORegistryEntryGetParentIterator(service_, kIOServicePlane, &parents),
            kIOReturnSuccess);
  // The device's parent in the service plane. It keeps its own reference, so the iterator can go
  // first.
  io_registry_entry_t controller = IOIteratorNext(parents);
  IOObjectRelease(parents);
  IOCFPlugInInterface** plugIn = nullptr;
  SInt32 score = 0;
  EXPECT_EQ(IOCreatePlugInInterfaceForService(controller, kIOUSBDeviceUserClientTypeID,
                                              kIOCFPlugInInterfaceID, &plugIn, &score),
            kIOReturnUnsupported);
  // The refused call must leave the out pointer null, so there is nothing to destroy.
  EXPECT_EQ(plugIn, nullptr);
  IOObjectRelease(controller);
}

}  // namespace
