/*
 * Keeps the plug-in's device list in step with the kernel devices that appear and terminate, and
 * answers the host's questions about it. GetInstance creates and activates the one plug-in object;
 * activation first re-enumerates listed USB devices, then registers for arrivals. An arrival
 * builds, maps, lists and activates devices, a termination undoes this, and both then notify the
 * host. The list stores ids, not pointers, so a user of an entry looks it up in the object map and
 * gives that reference back. mDeviceListMutex guards the list, the notification port and the
 * matching iterator.
 */
#include "VQUSBAudioPlugIn.h"

#include <CAException.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>
#include <IOKit/IOCFPlugIn.h>
#include <IOKit/usb/IOUSBLib.h>
#include <PlatformClock/PlatformClock.h>

#include <algorithm>
#include <cstdint>

#include "VQUSBAudioDevice.h"
#include "VQUSBAudioDeviceA.h"
#include "VQUSBAudioDeviceD.h"
#include "VQUSBAudioDeviceI.h"
#include "VQUSBAudioDeviceS.h"
#include "VQUSBAudioIOKitIterator.h"
#include "VQUSBAudioIOKitObject.h"
#include "VQUSBAudioModelGroups.h"
#include "VQUSBAudioObjectMap.h"

namespace {

constexpr const char* kKernelDeviceClass = "VelmorUSBAudioDevice3";
// A kernel device with this bit in its recovery flags is presented as several sub-devices instead
// of one device.
constexpr UInt32 kRecoverySubDevices = 0x2000;
constexpr UInt64 kMicrosecond = 1000;
// With 1000 units to the microsecond, this comes to 3,000,000,000, or three seconds, and
// kResetWait to one and a half.
constexpr UInt64 kStartWait = 3'000'000 * kMicrosecond;
constexpr UInt64 kResetWait = 1'500'000 * kMicrosecond;
constexpr UInt32 kMaxReEnumerationPasses = 10;

enum class SubDeviceKind { S, A, D, I };

struct SubDeviceSlot {
  SubDeviceKind mKind;
  UInt32 mIndex;
};

// The sub-devices a split kernel device presents, in the order they are made.
std::vector<SubDeviceSlot> SubDeviceLayout(UInt32 inProductID) {
  using K = SubDeviceKind;
  // The index fixes where a slice starts, at channel 2 * index, so the indexes of a layout run
  // from 0 without gaps: {K::D, 0} starts at channel 0 and {K::I, 1} at channel 2.
  if (vqusbaudio::IsDawThruModel(inProductID)) return {{K::D, 0}, {K::I, 1}};
  if (vqusbaudio::IsStreamVoiceModel(inProductID)) return {{K::S, 0}, {K::S, 1}, {K::A, 2}};
  if (vqusbaudio::IsStreamVoiceAuxModel(inProductID)) {
    return {{K::S, 0}, {K::S, 1}, {K::S, 2}, {K::A, 3}};
  }
  // A split device of no listed model gets two slices, starting at channels 0 and 2.
  return {{K::S, 0}, {K::A, 1}};
}

// Takes over the caller's reference to the kernel device.
VQUSBAudioDevice* MakeSubDevice(SubDeviceSlot inSlot, AudioObjectID inObjectID,
                                io_object_t inKernelDevice) {
  switch (inSlot.mKind) {
    case SubDeviceKind::S:
      return new VQUSBAudioDeviceS(inObjectID, inKernelDevice, inSlot.mIndex);
    case SubDeviceKind::A:
      return new VQUSBAudioDeviceA(inObjectID, inKernelDevice, inSlot.mIndex);
    case SubDeviceKind::D:
      return new VQUSBAudioDeviceD(inObjectID, inKernelDevice, inSlot.mIndex);
    case SubDeviceKind::I:
      return new VQUSBAudioDeviceI(inObjectID, inKernelDevice, inSlot.mIndex);
  }
  return nullptr;
}

// Notifications carry the object id instead of a pointer. One that arrives after the plug-in has
// gone then finds nothing in the map, where a pointer would dangle.
void* ReferenceFor(AudioObjectID inObjectID) {
  return reinterpret_cast<void*>(uintptr_t{inObjectID});
}

AudioObjectID ObjectIDOf(void* inReference) {
  return AudioObjectID(reinterpret_cast<uintptr_t>(inReference));
}

// The plug-in object a notification's reference names, held for the caller.
class PlugInReference {
 public:
  explicit PlugInReference(void* inReference) : mHeld(ObjectIDOf(inReference)) {}
  // Null both for an id the map doesn't know and for an object of another class. The pointer is
  // valid only while this PlugInReference lives.
  VQUSBAudioPlugIn* Get() const { return dynamic_cast<VQUSBAudioPlugIn*>(mHeld.Get()); }

 private:
  VQUSBAudioObjectMap::Reference mHeld;
};

// The list entry's model when it is a number that a 32-bit value holds.
bool ModelAt(CFArrayRef inList, CFIndex inIndex, UInt32& outModel) {
  // The array keeps ownership of the number, so nothing is released here. The type is checked
  // before use because the list comes from a property list and may hold other kinds of values.
  auto number = static_cast<CFNumberRef>(CFArrayGetValueAtIndex(inList, inIndex));
  SInt32 model = 0;
  if (!number || CFGetTypeID(number) != CFNumberGetTypeID() ||
      !CFNumberGetValue(number, kCFNumberSInt32Type, &model)) {
    return false;
  }
  // Unsigned from here on, so that the shift by 16 in the comparison brings in zeros: -65535
  // becomes 0xFFFF0001 and splits into 0xFFFF and 0x0001.
  outModel = UInt32(model);
  return true;
}

// Resets and re-enumerates the device when the list names it and it is in
// its first configuration; true when it did.
bool ReEnumerateIfListed(IOUSBDeviceInterface** inDevice, CFArrayRef inList, UInt32 inCount) {
  UInt16 vendor = 0;
  UInt16 product = 0;
  if ((*inDevice)->GetDeviceVendor(inDevice, &vendor) != kIOReturnSuccess ||
      (*inDevice)->GetDeviceProduct(inDevice, &product) != kIOReturnSuccess) {
    return false;
  }
  for (CFIndex i = 0; i < CFIndex(inCount); ++i) {
    UInt32 model = 0;
    if (!ModelAt(inList, i, model)) continue;
    // The vendor is in the upper 16 bits and the product in the lower: 0x12345678 matches vendor
    // 0x1234 and product 0x5678.
    if ((model >> 16) != vendor || (model & 0xFFFF) != product) continue;
    const bool opened = (*inDevice)->USBDeviceOpen(inDevice) == kIOReturnSuccess;
    UInt8 configuration = 0;
    bool reEnumerated = false;
    // This test also ends the passes of ReEnumerateDevices: a device that comes back in another
    // configuration no longer counts as re-enumerated.
    if ((*inDevice)->GetConfiguration(inDevice, &configuration) == kIOReturnSuccess &&
        configuration == 1) {
      platform::clock::sleepFor(kResetWait);
      (*inDevice)->ResetDevice(inDevice);
      platform::clock::sleepFor(kResetWait);
      (*inDevice)->USBDeviceReEnumerate(inDevice, 0);
      reEnumerated = true;
    }
    // The close pairs only with an open that succeeded.
    if (opened) (*inDevice)->USBDeviceClose(inDevice);
    // The first matching entry decides, so a model listed twice doesn't reset the device twice in
    // one pass.
    return reEnumerated;
  }
  return false;
}

}  // namespace

std::atomic<AudioServerPlugInHostRef> VQUSBAudioPlugIn::sHost = nullptr;
VQUSBAudioPlugIn* VQUSBAudioPlugIn::sInstance = nullptr;
pthread_once_t VQUSBAudioPlugIn::sStaticInitializer = PTHREAD_ONCE_INIT;

// The plug-in has a fixed id and no owner. Its id is below 32, where the map's counter starts, so
// it can't collide with a device's.
VQUSBAudioPlugIn::VQUSBAudioPlugIn()
    : VQUSBAudioObject(kAudioObjectPlugInObject, kAudioPlugInClassID, kAudioObjectClassID,
                       kAudioObjectUnknown) {}

VQUSBAudioPlugIn::~VQUSBAudioPlugIn() {
  // ReEnumerateDevices drops the list and clears the pointer at its end, so one is left here only
  // if that method was left early.
  if (mMultiConfigList) CFRelease(mMultiConfigList);
}

void VQUSBAudioPlugIn::DetachHost() {
  // The order matters: once the host is cleared, later notifications find null, and the two empty
  // synchronous blocks then wait for work already queued that may still be using the old pointer.
  sHost = nullptr;
  if (sInstance) sInstance->mNotificationQueue.Dispatch(true, [] {});
  CADispatchQueue::GetGlobalSerialQueue().Dispatch(true, [] {});
}

VQUSBAudioPlugIn* VQUSBAudioPlugIn::GetInstance() {
  // Callers that arrive during the first call wait for it to finish, so they see either an
  // activated plug-in or null. A failed attempt isn't repeated.
  pthread_once(&sStaticInitializer, StaticInitializer);
  return sInstance;
}

void VQUSBAudioPlugIn::StaticInitializer() {
  auto* plugIn = new VQUSBAudioPlugIn();
  // Mapped before activation, because Activate already runs the matching handler, which finds the
  // plug-in by its id. If mapping fails, the map holds no reference and the object is deleted
  // directly.
  if (!VQUSBAudioObjectMap::MapObject(kAudioObjectPlugInObject, plugIn)) {
    delete plugIn;
    return;
  }
  try {
    plugIn->Activate();
    // Set only after Activate has returned, so GetInstance doesn't hand out a plug-in whose
    // activation failed.
    sInstance = plugIn;
  } catch (...) {
    // Its only id goes, and with it the object, deleted on the global
    // serial queue; the entries find no plug-in from then on.
    VQUSBAudioObjectMap::UnmapObject(kAudioObjectPlugInObject, plugIn);
  }
}

void VQUSBAudioPlugIn::Activate() {
  // Re-enumeration makes devices leave and return, so it runs before the plug-in listens for
  // kernel devices. The base class comes last: if starting the notifications throws, its
  // activation hasn't happened.
  ReEnumerateDevices();
  _StartDeviceListNotifications();
  VQUSBAudioObject::Activate();
}

void VQUSBAudioPlugIn::Deactivate() {
  {
    CAMutex::Locker lock(mDeviceListMutex);
    VQUSBAudioObject::Deactivate();
  }
  // Not under the mutex: a notification running on the queue may wait for
  // it, and destroying the port waits for that notification to end.
  _StopDeviceListNotifications();
  // The list is emptied after the port has gone, so that an arriving kernel device can't add an
  // entry behind the removal.
  CAMutex::Locker lock(mDeviceListMutex);
  _RemoveAllDevices();
}

void VQUSBAudioPlugIn::ReEnumerateDevices() {
  CACFString path(CFSTR("/Library/Audio/Plug-Ins/HAL/VelmorQuenhardtUSBAudio.driver"), false);
  CFURLRef url =
      CFURLCreateWithFileSystemPath(nullptr, path.GetCFString(), kCFURLPOSIXPathStyle, true);
  CFBundleRef bundle = url ? CFBundleCreate(nullptr, url) : nullptr;
  if (url) CFRelease(url);
  mMultiConfigCount = 0;
  if (bundle) {
    auto list = static_cast<CFArrayRef>(
        CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("MultiConfigModels")));
    if (list && CFGetTypeID(list) == CFArrayGetTypeID()) {
      // The bundle owns the list and is released below, so the list needs a reference of its own
      // to last through the passes.
      mMultiConfigList = static_cast<CFArrayRef>(CFRetain(list));
      mMultiConfigCount = UInt32(CFArrayGetCount(list));
    }
    CFRelease(bundle);
  }

  // The wait and one scan happen even without a list; no device can then be re-enumerated, and the
  // loop ends after that scan.
  platform::clock::sleepFor(kStartWait);
  bool failed = false;
  // Repeats while a pass has re-enumerated something. With one listed device in configuration 1,
  // the first pass resets it and the second, finding it in another configuration, ends the loop.
  for (UInt32 passes = 0; !failed;) {
    mach_port_t master = 0;
    if (IOMasterPort(MACH_PORT_NULL, &master) != kIOReturnSuccess) break;
    CFMutableDictionaryRef matching = IOServiceMatching(kIOUSBDeviceClassName);
    io_iterator_t services = 0;
    // IOServiceGetMatchingServices consumes the matching dictionary, also when it fails, so it
    // isn't released here.
    const bool found = matching != nullptr && IOServiceGetMatchingServices(
                                                  master, matching, &services) == kIOReturnSuccess;
    mach_port_deallocate(mach_task_self(), master);
    if (!found) break;
    bool anyDevice = false;
    bool reEnumerated = false;
    while (io_service_t service = IOIteratorNext(services)) {
      anyDevice = true;
      IOCFPlugInInterface** plugIn = nullptr;
      SInt32 score = 0;
      const kern_return_t made = IOCreatePlugInInterfaceForService(
          service, kIOUSBDeviceUserClientTypeID, kIOCFPlugInInterfaceID, &plugIn, &score);
      // The plug-in interface no longer needs the service, and releasing it here covers the
      // skipped services too.
      IOObjectRelease(service);
      if (made != kIOReturnSuccess || !plugIn) continue;
      IOUSBDeviceInterface** device = nullptr;
      const HRESULT queried = (*plugIn)->QueryInterface(
          plugIn, CFUUIDGetUUIDBytes(kIOUSBDeviceInterfaceID), reinterpret_cast<LPVOID*>(&device));
      // The device interface holds a reference of its own and outlives the plug-in interface it
      // was obtained from.
      IODestroyPlugInInterface(plugIn);
      if (queried != 0 || !device) {
        // Ends this scan and, through the loop condition, the passes after it; the iterator below
        // is still released.
        failed = true;
        break;
      }
      if (mMultiConfigList && ReEnumerateIfListed(device, mMultiConfigList, mMultiConfigCount)) {
        reEnumerated = true;
      }
      (*device)->Release(device);
    }
    IOObjectRelease(services);
    if (!anyDevice || !reEnumerated) break;
    ++passes;
    platform::clock::sleepFor(kResetWait);
    // Bounds the start-up time when a device keeps returning in configuration 1: after ten passes
    // that re-enumerated something, the loop stops.
    if (passes >= kMaxReEnumerationPasses) break;
  }

  if (mMultiConfigList) CFRelease(mMultiConfigList);
  mMultiConfigList = nullptr;
}

void VQUSBAudioPlugIn::_StartDeviceListNotifications() {
  // A second start without a stop in between does nothing.
  if (mNotificationPort || mMatchingIterator) return;
  mach_port_t master = 0;
  kern_return_t result = IOMasterPort(MACH_PORT_NULL, &master);
  if (result != kIOReturnSuccess) throw CAException(result);
  try {
    IONotificationPortRef port = IONotificationPortCreate(master);
    // Given back before the port is checked, so the failure path doesn't leak it.
    mach_port_deallocate(mach_task_self(), master);
    if (!port) throw CAException(kAudioHardwareUnspecifiedError);
    {
      CAMutex::Locker lock(mDeviceListMutex);
      // Stored at once, because the catch below cleans up through the members: a port kept only in
      // the local would be lost if a later step threw.
      mNotificationPort = port;
    }
    // The queue is set before the matching notification is added, so later arrivals are delivered
    // on it.
    IONotificationPortSetDispatchQueue(port, mNotificationQueue.GetDispatchQueue());
    CFMutableDictionaryRef matching = IOServiceMatching(kKernelDeviceClass);
    if (!matching) throw CAException(kAudioHardwareUnspecifiedError);
    result = IOServiceAddMatchingNotification(port, kIOFirstPublishNotification, matching,
                                              IOServiceMatchingHandler, ReferenceFor(GetObjectID()),
                                              &mMatchingIterator);
    if (result != kIOReturnSuccess) throw CAException(result);
    // IOKit sends nothing until the iterator has been drained. This direct call does that and also
    // makes the devices for kernel devices already present.
    IOServiceMatchingHandler(ReferenceFor(GetObjectID()), mMatchingIterator);
  } catch (...) {
    _StopDeviceListNotifications();
    throw;
  }
}

void VQUSBAudioPlugIn::_StopDeviceListNotifications() {
  IONotificationPortRef port = nullptr;
  io_iterator_t iterator = 0;
  {
    // Taken out under the mutex: the matching handler adds interest
    // notifications on the port under it.
    CAMutex::Locker lock(mDeviceListMutex);
    // The swap leaves both members at zero, so a repeated stop does nothing and a later start
    // isn't refused.
    std::swap(port, mNotificationPort);
    std::swap(iterator, mMatchingIterator);
  }
  // Either may be missing, since _StartDeviceListNotifications also comes here after failing
  // partway.
  if (iterator) IOObjectRelease(iterator);
  if (port) IONotificationPortDestroy(port);
}

// The caller holds mDeviceListMutex. Deactivation is only queued here and runs later on the global
// serial queue, without that mutex.
void VQUSBAudioPlugIn::_RemoveAllDevices() {
  for (DeviceEntry& entry : mDeviceList) {
    if (entry.mInterestNotification) IOObjectRelease(entry.mInterestNotification);
    const AudioObjectID id = entry.mDeviceID;
    // Only the copied id goes into the block: the entry is cleared here, and the list itself is
    // emptied before this method ends.
    entry = {0, 0};
    if (id == kAudioObjectUnknown) continue;
    CADispatchQueue::GetGlobalSerialQueue().Dispatch(false, [id] {
      VQUSBAudioObject* device = VQUSBAudioObjectMap::CopyObjectByObjectID(id);
      if (!device) return;
      try {
        device->Deactivate();
      } catch (...) {
        // Gone either way: the map's reference goes below.
      }
      // Two releases for two references: the first returns the lookup made above, the second gives
      // up the map's own. Without the second the object would stay mapped.
      VQUSBAudioObjectMap::ReleaseObject(device);
      VQUSBAudioObjectMap::ReleaseObject(device);
    });
  }
  // No entries of id 0 are kept: 'dev#' would list them after a new
  // activation.
  mDeviceList.clear();
}

void VQUSBAudioPlugIn::AddDevice(VQUSBAudioDevice* inDevice, bool inIsSecondary) {
  CAMutex::Locker lock(mDeviceListMutex);
  _AddDevice(inDevice, inIsSecondary);
}

void VQUSBAudioPlugIn::_AddDevice(VQUSBAudioDevice* inDevice, bool inIsSecondary) {
  if (!inDevice) return;
  DeviceEntry entry{inDevice->GetObjectID(), 0};
  const io_object_t kernelDevice = inDevice->GetIOKitObject();
  // Only a primary device asks for interest messages. Siblings share one kernel device, so a
  // single registration is enough for its termination to arrive once.
  if (kernelDevice && !inIsSecondary) {
    const kern_return_t result = IOServiceAddInterestNotification(
        mNotificationPort, kernelDevice, kIOGeneralInterest, IOServiceInterestHandler,
        ReferenceFor(GetObjectID()), &entry.mInterestNotification);
    // Thrown before the entry is added, so a device whose termination would go unnoticed isn't
    // listed.
    if (result != kIOReturnSuccess) throw CAException(result);
  }
  mDeviceList.push_back(entry);
}

void VQUSBAudioPlugIn::RemoveDevice(VQUSBAudioDevice* inDevice) {
  CAMutex::Locker lock(mDeviceListMutex);
  _RemoveDevice(inDevice);
}

// Touches only the list entry and its notification. Deactivating the device and giving up the
// map's reference are left to the caller.
void VQUSBAudioPlugIn::_RemoveDevice(VQUSBAudioDevice* inDevice) {
  if (!inDevice) return;
  const auto entry = std::find_if(
      mDeviceList.begin(), mDeviceList.end(),
      [&](const DeviceEntry& listed) { return listed.mDeviceID == inDevice->GetObjectID(); });
  // A device that isn't listed is no error: AddDevicesForService relies on this when it takes back
  // a device that failed before it was listed.
  if (entry == mDeviceList.end()) return;
  if (entry->mInterestNotification) IOObjectRelease(entry->mInterestNotification);
  mDeviceList.erase(entry);
}

VQUSBAudioDevice* VQUSBAudioPlugIn::CopyDeviceByIOObject(io_object_t inService) const {
  CAMutex::Locker lock(mDeviceListMutex);
  return _CopyDeviceByIOObject(inService);
}

// Compares UIDs, not kernel objects, and returns the first match in list order. The result carries
// the lookup's reference, which the caller releases; null means no match or a service without a
// UID.
VQUSBAudioDevice* VQUSBAudioPlugIn::_CopyDeviceByIOObject(io_object_t inService) const {
  CACFString serviceUID;
  VQUSBAudioIOKitObject::CopyProperty_CACFString(inService, CFSTR("device UID"), serviceUID);
  if (!serviceUID.GetCFString()) return nullptr;
  for (const DeviceEntry& entry : mDeviceList) {
    VQUSBAudioObject* object = VQUSBAudioObjectMap::CopyObjectByObjectID(entry.mDeviceID);
    auto* device = dynamic_cast<VQUSBAudioDevice*>(object);
    if (device) {
      CACFString deviceUID(device->CopyDeviceUID());
      if (deviceUID.GetCFString() &&
          CFStringCompare(deviceUID.GetCFString(), serviceUID.GetCFString(), 0) ==
              kCFCompareEqualTo) {
        return device;
      }
    }
    // Covers other UIDs and objects that aren't devices alike. Only the match keeps its reference.
    if (object) VQUSBAudioObjectMap::ReleaseObject(object);
  }
  return nullptr;
}

bool VQUSBAudioPlugIn::AddDevicesForService(io_service_t inService) {
  VQUSBAudioIOKitObject kernelDevice(inService);
  // The caller keeps its own reference to the service, so this wrapper needs another.
  kernelDevice.Retain();
  std::vector<VQUSBAudioDevice*> built;
  // The map holds each device from here on.
  auto map = [&](VQUSBAudioDevice* inDevice) {
    // Until mapping succeeds, neither the map nor the built list knows the device, so it is
    // deleted here, or the rollback would miss it.
    if (!VQUSBAudioObjectMap::MapObject(inDevice->GetObjectID(), inDevice)) {
      delete inDevice;
      throw CAException(kAudioHardwareIllegalOperationError);
    }
    built.push_back(inDevice);
    return inDevice;
  };
  try {
    // A device is built in every case, because its recovery flags and product id decide what the
    // service presents. CopyObject supplies the reference that the constructor takes over.
    VQUSBAudioDevice* device = map(
        new VQUSBAudioDevice(VQUSBAudioObjectMap::GetNextObjectID(), kernelDevice.CopyObject()));
    if (!(device->GetRecoveryFlags() & kRecoverySubDevices)) {
      AddDevice(device, false);
      device->Activate();
      return true;
    }
    // The device only told what the service presents: it goes unactivated,
    // and the ids it took stay used.
    const UInt32 productID = device->GetProductID();
    // The built list is cleared before the release. If a sub-device failed later, the rollback
    // would otherwise release this device a second time.
    built.clear();
    VQUSBAudioObjectMap::ReleaseObject(device);
    const std::vector<SubDeviceSlot> slots = SubDeviceLayout(productID);
    for (size_t i = 0; i < slots.size(); ++i) {
      VQUSBAudioDevice* subDevice = map(MakeSubDevice(
          slots[i], VQUSBAudioObjectMap::GetNextObjectID(), kernelDevice.CopyObject()));
      // The first slice is the primary and registers for termination on behalf of all its
      // siblings. A device is listed before it is activated, so the rollback has to handle one
      // that is listed but not active.
      AddDevice(subDevice, i != 0);
      subDevice->Activate();
    }
    return true;
  } catch (...) {
    // Left out whole: what was made for it so far goes again.
    for (VQUSBAudioDevice* device : built) {
      RemoveDevice(device);
      if (device->IsActive()) device->Deactivate();
      // Gives up the map's own reference; no lookup reference was taken here.
      VQUSBAudioObjectMap::ReleaseObject(device);
    }
    return false;
  }
}

void VQUSBAudioPlugIn::IOServiceMatchingHandler(void* inReference, io_iterator_t inIterator) {
  // A callback throws nothing: without its plug-in object there is nobody
  // to make devices for.
  PlugInReference plugIn(inReference);
  if (!plugIn.Get()) return;
  // The iterator still belongs to mMatchingIterator, and _StopDeviceListNotifications releases it.
  VQUSBAudioIOKitIterator services(inIterator, false);
  bool added = false;
  // Must run until the iterator is empty, or IOKit sends no further arrivals. That is why an
  // unsuitable or failed service is passed over instead of ending the loop.
  while (io_service_t next = services.Next()) {
    VQUSBAudioIOKitObject service(next);
    if (!service.ConformsTo(kKernelDeviceClass)) continue;
    if (plugIn.Get()->AddDevicesForService(service.GetObject())) added = true;
  }
  // One message covers the whole batch, and none is sent when no device was added.
  if (added) plugIn.Get()->NotifyDeviceListChanged();
}

void VQUSBAudioPlugIn::IOServiceInterestHandler(void* inReference, io_service_t inService,
                                                uint32_t inMessageType, void*) {
  if (inMessageType != kIOMessageServiceIsTerminated || inService == 0 ||
      inService == io_service_t(~0u)) {
    return;
  }
  try {
    PlugInReference held(inReference);
    VQUSBAudioPlugIn* plugIn = held.Get();
    if (!plugIn) return;
    // This lookup reference is kept until the end, so the device outlives its removal from the
    // list and the map.
    VQUSBAudioDevice* first = plugIn->CopyDeviceByIOObject(inService);
    if (!first) return;
    if (first->GetRecoveryFlags() & kRecoverySubDevices) {
      // Every sibling answers the same kernel device UID.
      while (VQUSBAudioDevice* device = plugIn->CopyDeviceByIOObject(inService)) {
        plugIn->RemoveDevice(device);
        device->Deactivate();
        // One release for this round's lookup and one for the map's own reference. For the device
        // also held as first, the count goes from 3 to 1, and the last release below brings it to
        // 0.
        VQUSBAudioObjectMap::ReleaseObject(device);
        VQUSBAudioObjectMap::ReleaseObject(device);
      }
    } else {
      plugIn->RemoveDevice(first);
      first->Deactivate();
      // Only the map's reference goes here, since this branch made no further lookup; the one from
      // the search above is returned below.
      VQUSBAudioObjectMap::ReleaseObject(first);
    }
    plugIn->NotifyDeviceListChanged();
    VQUSBAudioObjectMap::ReleaseObject(first);
  } catch (...) {
    // Nothing leaves a notification.
  }
}

void VQUSBAudioPlugIn::NotifyDeviceListChanged() const {
  // Read once, so the check and the call use the same pointer even if DetachHost clears it in
  // between. The list mutex isn't held by the handlers that call this, so the host is free to ask
  // for the new list at once.
  AudioServerPlugInHostRef host = sHost;
  if (!host) return;
  const AudioObjectPropertyAddress changed[] = {
      {kAudioObjectPropertyOwnedObjects, kAudioObjectPropertyScopeGlobal, 0},
      {kAudioPlugInPropertyDeviceList, kAudioObjectPropertyScopeGlobal, 0}};
  // Both properties are answered from the same list, so they change together. The count has to
  // match the array.
  host->PropertiesChanged(host, GetObjectID(), 2, changed);
}

// Returns a copy, so callers can look up and question devices without holding the list mutex. A
// device may therefore be gone by the time its id is used.
std::vector<AudioObjectID> VQUSBAudioPlugIn::ListedDeviceIDs() const {
  CAMutex::Locker lock(mDeviceListMutex);
  std::vector<AudioObjectID> ids;
  ids.reserve(mDeviceList.size());
  for (const DeviceEntry& entry : mDeviceList) {
    if (entry.mDeviceID != kAudioObjectUnknown) ids.push_back(entry.mDeviceID);
  }
  return ids;
}

bool VQUSBAudioPlugIn::IsDeviceList(const AudioObjectPropertyAddress& inAddress) const {
  return inAddress.mSelector == kAudioPlugInPropertyDeviceList ||
         inAddress.mSelector == kAudioObjectPropertyOwnedObjects;
}

// Owned objects are answered for any scope and element, the others only for the global scope and
// element 0. A different address falls through to the base class in the property methods below.
bool VQUSBAudioPlugIn::IsOwnProperty(const AudioObjectPropertyAddress& inAddress) const {
  switch (inAddress.mSelector) {
    case kAudioObjectPropertyOwnedObjects:
      return true;
    case kAudioPlugInPropertyDeviceList:
    case kAudioObjectPropertyManufacturer:
    case kAudioPlugInPropertyResourceBundle:
    case kAudioPlugInPropertyTranslateUIDToDevice:
      return inAddress.mScope == kAudioObjectPropertyScopeGlobal && inAddress.mElement == 0;
    default:
      return false;
  }
}

bool VQUSBAudioPlugIn::HasProperty(AudioObjectID inObjectID, pid_t inClientPID,
                                   const AudioObjectPropertyAddress& inAddress) const {
  return IsOwnProperty(inAddress) ||
         VQUSBAudioObject::HasProperty(inObjectID, inClientPID, inAddress);
}

bool VQUSBAudioPlugIn::IsPropertySettable(AudioObjectID inObjectID, pid_t inClientPID,
                                          const AudioObjectPropertyAddress& inAddress) const {
  // The properties answered here are read-only; the base class decides on the rest.
  if (IsOwnProperty(inAddress)) return false;
  return VQUSBAudioObject::IsPropertySettable(inObjectID, inClientPID, inAddress);
}

UInt32 VQUSBAudioPlugIn::GetPropertyDataSize(AudioObjectID inObjectID, pid_t inClientPID,
                                             const AudioObjectPropertyAddress& inAddress,
                                             UInt32 inQualifierDataSize,
                                             const void* inQualifierData) const {
  if (!IsOwnProperty(inAddress)) {
    return VQUSBAudioObject::GetPropertyDataSize(inObjectID, inClientPID, inAddress,
                                                 inQualifierDataSize, inQualifierData);
  }
  // The list may change before the data is fetched, so this size is a snapshot. GetPropertyData
  // fits its answer to the buffer it is given.
  if (IsDeviceList(inAddress)) return UInt32(ListedDeviceIDs().size() * sizeof(AudioObjectID));
  if (inAddress.mSelector == kAudioPlugInPropertyTranslateUIDToDevice) {
    return sizeof(AudioObjectID);
  }
  // What remains is the manufacturer and the resource bundle, both strings.
  return sizeof(CFStringRef);
}

void VQUSBAudioPlugIn::GetPropertyData(AudioObjectID inObjectID, pid_t inClientPID,
                                       const AudioObjectPropertyAddress& inAddress,
                                       UInt32 inQualifierDataSize, const void* inQualifierData,
                                       UInt32 inDataSize, UInt32& outDataSize,
                                       void* outData) const {
  if (!IsOwnProperty(inAddress)) {
    VQUSBAudioObject::GetPropertyData(inObjectID, inClientPID, inAddress, inQualifierDataSize,
                                      inQualifierData, inDataSize, outDataSize, outData);
    return;
  }
  switch (inAddress.mSelector) {
    case kAudioObjectPropertyManufacturer:
    case kAudioPlugInPropertyResourceBundle: {
      // Checked before anything is written. The string goes out with a reference added, which the
      // caller releases.
      if (inDataSize < sizeof(CFStringRef)) throw CAException(kAudioHardwareBadPropertySizeError);
      // The empty string names the plug-in's own bundle.
      CFStringRef text =
          inAddress.mSelector == kAudioObjectPropertyManufacturer ? CFSTR("Velmor") : CFSTR("");
      *static_cast<CFStringRef*>(outData) = static_cast<CFStringRef>(CFRetain(text));
      outDataSize = sizeof(CFStringRef);
      return;
    }
    case kAudioPlugInPropertyTranslateUIDToDevice: {
      // The qualifier carries the UID to look for and the data buffer receives the id, so both
      // sizes are checked before either is touched.
      if (inQualifierDataSize < sizeof(CFStringRef) || inDataSize < sizeof(AudioObjectID)) {
        throw CAException(kAudioHardwareBadPropertySizeError);
      }
      const CFStringRef wanted = *static_cast<const CFStringRef*>(inQualifierData);
      // An unmatched UID is a valid answer, the unknown object id, and not an error. A null or
      // non-string qualifier gives the same result.
      AudioObjectID found = kAudioObjectUnknown;
      if (wanted && CFGetTypeID(wanted) == CFStringGetTypeID()) {
        const AudioObjectPropertyAddress uid{kAudioDevicePropertyDeviceUID,
                                             kAudioObjectPropertyScopeGlobal, 0};
        for (AudioObjectID id : ListedDeviceIDs()) {
          // Holds the device during the query. The id comes from a snapshot, so the lookup may
          // find nothing.
          VQUSBAudioObjectMap::Reference device(id);
          if (!device.Get()) continue;
          CFStringRef published = nullptr;
          UInt32 size = 0;
          try {
            // Asks for the UID the device publishes as a property. CopyDeviceUID wouldn't do,
            // since siblings return the same kernel device UID there.
            device.Get()->GetPropertyData(id, inClientPID, uid, 0, nullptr, sizeof published, size,
                                          &published);
          } catch (const CAException&) {
            // A device that can't answer is skipped, so it doesn't hide a match further down the
            // list.
            continue;
          }
          // Takes over the returned string and releases it at the end of the round, also after a
          // match. A reply of another size is ignored.
          CACFString held(size == sizeof published ? published : nullptr);
          if (held.GetCFString() &&
              CFStringCompare(held.GetCFString(), wanted, 0) == kCFCompareEqualTo) {
            found = id;
            break;
          }
        }
      }
      *static_cast<AudioObjectID*>(outData) = found;
      outDataSize = sizeof(AudioObjectID);
      return;
    }
    default: {
      const std::vector<AudioObjectID> ids = ListedDeviceIDs();
      // A short buffer gets as many whole ids as fit, without an error: 10 bytes with three
      // devices listed give two ids and a size of 8.
      const size_t count = std::min<size_t>(inDataSize / sizeof(AudioObjectID), ids.size());
      std::copy_n(ids.begin(), count, static_cast<AudioObjectID*>(outData));
      outDataSize = UInt32(count * sizeof(AudioObjectID));
      return;
    }
  }
}
