/*
 * Walks the bytes of a configuration descriptor and builds a two-level array: one inner list per
 * interface number, holding its alternate settings in descriptor order. init comes first, as the
 * vendor ID decides which vendor-class interfaces count as audio, then attach. attach hands over
 * to parseDescriptors, which sends descriptors of known types to their handlers. An interface
 * descriptor sets currentInterface_, and the endpoint, companion and class-specific descriptors
 * after it go to that object. The queries search the finished tree and return pointers that the
 * tree still owns.
 */
#include "VelmorUSBAudioConfiguration3.h"

#include <libkern/OSAtomic.h>

#include <cstring>

#include "AudioClassDescriptors.h"
#include "VelmorKernelConfig.h"
#include "VelmorUSBAudio0100ControlInterface3.h"
#include "VelmorUSBAudio0100StreamInterface3.h"
#include "VelmorUSBAudio0200ControlInterface3.h"
#include "VelmorUSBAudio0200StreamInterface3.h"

OSDefineMetaClassAndStructors(VelmorUSBAudioConfiguration3, OSObject)

const VelmorUSBAudioConfiguration3::VendorSpecificEntry
    VelmorUSBAudioConfiguration3::m_vendorSpecificTable[4] = {
        {kAudioSubclassControl, true, kAudioClass, kAudioSubclassControl, kAudioProtocol0200},
        {kAudioSubclassStreaming, true, kAudioClass, kAudioSubclassStreaming, kAudioProtocol0200},
        {kAudioSubclassControl, false, kAudioClass, kAudioSubclassControl, 0},
        {kAudioSubclassStreaming, false, kAudioClass, kAudioSubclassStreaming, 0},
};

bool VelmorUSBAudioConfiguration3::init(UInt16 vendorID, UInt16 productID, UInt16 releaseNumber) {
  if (!OSObject::init()) return false;
  vendorID_ = vendorID;
  productID_ = productID;
  releaseNumber_ = releaseNumber;
  return true;
}

// The descriptor must not be null; each output pointer may be.
void VelmorUSBAudioConfiguration3::convertInterfaceDescriptor(
    const IOUSBInterfaceDescriptor* descriptor, UInt8* interfaceClass, UInt8* subClass,
    UInt8* protocol) const {
  UInt8 c = descriptor->bInterfaceClass;
  UInt8 s = descriptor->bInterfaceSubClass;
  UInt8 p = descriptor->bInterfaceProtocol;
  if (vendorID_ == kVelmorVendorID && c == kVendorSpecificClass) {
    // Example: a vendor-class streaming interface with protocol 0x20 comes out as Audio class,
    // streaming, 0x20. With protocol 0x01 the last row matches instead and the protocol becomes 0,
    // which createInterface builds as a 1.0 interface. A subclass found in no row leaves all three
    // values as they were.
    for (const VendorSpecificEntry& entry : m_vendorSpecificTable) {
      if (entry.subClass == s && entry.protocol0200 == (p == kAudioProtocol0200)) {
        c = entry.toClass;
        s = entry.toSubClass;
        p = entry.toProtocol;
        break;
      }
    }
  }
  if (interfaceClass) *interfaceClass = c;
  if (subClass) *subClass = s;
  if (protocol) *protocol = p;
}

bool VelmorUSBAudioConfiguration3::isTargetInterface(
    const IOUSBInterfaceDescriptor* descriptor) const {
  if (!descriptor || descriptor->bLength < sizeof(IOUSBInterfaceDescriptor)) return false;
  UInt8 interfaceClass = 0;
  UInt8 subClass = 0;
  // The protocol is left out here, so an audio interface with an unknown protocol passes this test
  // and is refused later by createInterface, which ends the walk.
  convertInterfaceDescriptor(descriptor, &interfaceClass, &subClass, nullptr);
  return interfaceClass == kAudioClass &&
         (subClass == kAudioSubclassControl || subClass == kAudioSubclassStreaming);
}

IOReturn VelmorUSBAudioConfiguration3::attach(
    const IOUSBConfigurationDescriptor* configurationDescriptor) {
  // The descriptor's own 9 bytes are there whatever wTotalLength claims, so a
  // total below 4 is refused as a bad total, not as a short buffer.
  UInt32 bytesAvailable = sizeof(IOUSBConfigurationDescriptor);
  if (configurationDescriptor && configurationDescriptor->wTotalLength > bytesAvailable) {
    bytesAvailable = configurationDescriptor->wTotalLength;
  }
  return attach(configurationDescriptor, bytesAvailable);
}

IOReturn VelmorUSBAudioConfiguration3::attach(
    const IOUSBConfigurationDescriptor* configurationDescriptor, UInt32 bytesAvailable) {
  if (!configurationDescriptor || bytesAvailable < sizeof(IOUSBConfigurationDescriptor)) {
    return kIOReturnBadArgument;
  }
  // The list stays in place even after a failed walk, so one object takes one walk. Going on here
  // would overwrite the pointer and lose the first tree.
  if (interfaceList_) return kIOReturnError;
  std::memcpy(&configurationDescriptor_, configurationDescriptor, sizeof(configurationDescriptor_));
  if (configurationDescriptor_.wTotalLength < 4) return kIOReturnError;
  interfaceList_ = OSArray::withCapacity(configurationDescriptor_.bNumInterfaces);
  if (!interfaceList_) return kIOReturnNoMemory;
  // The smaller of the claimed and the available size: wTotalLength 200 with 120 bytes at hand
  // gives 120. The walk starts at bLength, just after the configuration descriptor itself.
  const UInt32 end = configurationDescriptor_.wTotalLength < bytesAvailable
                         ? configurationDescriptor_.wTotalLength
                         : bytesAvailable;
  return parseDescriptors(reinterpret_cast<const UInt8*>(configurationDescriptor),
                          configurationDescriptor_.bLength, end);
}

IOReturn VelmorUSBAudioConfiguration3::parseDescriptors(const UInt8* buffer, UInt32 start,
                                                        UInt32 end) {
  if (!buffer) return kIOReturnBadArgument;
  currentInterface_ = nullptr;
  foundInterface_ = false;
  IOReturn result = kIOReturnSuccess;
  // Two bytes are needed to read bLength and bDescriptorType, so a single trailing byte ends the
  // walk without an error. position < end is tested first because the unsigned end - position
  // would wrap once position is past the end.
  for (UInt32 position = start; position < end && end - position >= 2;) {
    const auto* header = reinterpret_cast<const IOUSBDescriptorHeader*>(buffer + position);
    // A zero length cannot be stepped over: the rest of the walk is lost.
    if (header->bLength == 0) {
      result = kIOReturnError;
      break;
    }
    // A descriptor that runs past the end is not handed on. With end 120, position 115 and bLength
    // 9, only 5 bytes remain, so it is skipped, position becomes 124 and the loop ends without an
    // error.
    if (header->bLength <= end - position) {
      switch (header->bDescriptorType) {
        case kIOUSBDescriptorTypeInterface:
          result = parseInterfaceDescriptor(header);
          break;
        case kIOUSBDescriptorTypeEndpoint:
          result = parseEndpointDescriptor(header);
          break;
        case kAudioCsInterface:
          result = parseCSInterface(header);
          break;
        case kAudioCsEndpoint:
          result = parseCSEndpoint(header);
          break;
        case kIOUSBDescriptorTypeSuperSpeedUSBEndpointCompanion:
          result = parseSSEndpointCompanionDescriptor(header);
          break;
        default:
          break;
      }
    }
    // The first handler error stops the walk, for example kIOReturnUnsupported from setFormatType
    // for a 2.0 format type other than 1. Interfaces built before it stay in the tree.
    if (result != kIOReturnSuccess) break;
    position += header->bLength;
  }
  currentInterface_ = nullptr;
  // Tested before result is returned, so a walk that met no audio interface is an error even where
  // no handler failed.
  if (!foundInterface_) return kIOReturnError;
  return result;
}

IOReturn VelmorUSBAudioConfiguration3::parseInterfaceDescriptor(
    const IOUSBDescriptorHeader* descriptor) {
  const auto* interface = reinterpret_cast<const IOUSBInterfaceDescriptor*>(descriptor);
  // Cleared before the check, so descriptors that follow a non-audio interface are dropped and do
  // not land on the previous audio one.
  currentInterface_ = nullptr;
  if (!isTargetInterface(interface)) return kIOReturnSuccess;
  // Set before creation, so that a kIOReturnNoMemory from createInterface reaches the caller;
  // otherwise parseDescriptors would replace it with kIOReturnError.
  foundInterface_ = true;
  VelmorUSBAudioInterface3* created = nullptr;
  IOReturn result = createInterface(interface, &created);
  if (result == kIOReturnSuccess) currentInterface_ = created;
  return result;
}

IOReturn VelmorUSBAudioConfiguration3::createInterface(const IOUSBInterfaceDescriptor* descriptor,
                                                       VelmorUSBAudioInterface3** interface) {
  if (!descriptor || !interface || descriptor->bLength < sizeof(IOUSBInterfaceDescriptor)) {
    return kIOReturnBadArgument;
  }
  if (!interfaceList_ || descriptor->bInterfaceNumber >= configurationDescriptor_.bNumInterfaces) {
    return kIOReturnError;
  }
  // The object gets a converted copy, so its class, subclass and protocol getters report audio
  // values even for a remapped vendor-class interface. The caller's buffer is not changed.
  IOUSBInterfaceDescriptor converted = *descriptor;
  convertInterfaceDescriptor(descriptor, &converted.bInterfaceClass, &converted.bInterfaceSubClass,
                             &converted.bInterfaceProtocol);
  VelmorUSBAudioInterface3* object = nullptr;
  const UInt8 subClass = converted.bInterfaceSubClass;
  if (converted.bInterfaceProtocol == 0) {
    if (subClass == kAudioSubclassStreaming) object = new VelmorUSBAudio0100StreamInterface3;
    if (subClass == kAudioSubclassControl) object = new VelmorUSBAudio0100ControlInterface3;
  } else if (converted.bInterfaceProtocol == kAudioProtocol0200) {
    // The flag follows the protocol alone and stays set even if creating the object then fails.
    OSBitOrAtomic(kVelmorUSBAudioConfigurationAudioClass2, &flags_);
    if (subClass == kAudioSubclassStreaming) object = new VelmorUSBAudio0200StreamInterface3;
    if (subClass == kAudioSubclassControl) object = new VelmorUSBAudio0200ControlInterface3;
  }
  if (!object) return kIOReturnError;
  if (!object->init() || object->attach(&converted) != kIOReturnSuccess) {
    object->release();
    return kIOReturnNoMemory;
  }
  bool added;
  // Alternate settings with the same interface number share one list. A new list is made with its
  // first object already in it, because getInterface reads the interface number from element 0.
  if (OSArray* alternates = getInterface(converted.bInterfaceNumber)) {
    added = alternates->setObject(object);
  } else {
    const OSObject* first[] = {object};
    OSArray* list = OSArray::withObjects(first, 1);
    added = list && interfaceList_->setObject(list);
    if (list) list->release();
  }
  object->release();  // the lists hold it
  if (!added) return kIOReturnNoMemory;
  *interface = object;
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioConfiguration3::parseEndpointDescriptor(
    const IOUSBDescriptorHeader* descriptor) {
  // A short descriptor, or one outside an audio interface, is skipped with success so that the
  // walk goes on.
  if (!currentInterface_ || descriptor->bLength < sizeof(IOUSBEndpointDescriptor)) {
    return kIOReturnSuccess;
  }
  return currentInterface_->setEndpoint(
      reinterpret_cast<const IOUSBEndpointDescriptor*>(descriptor));
}

IOReturn VelmorUSBAudioConfiguration3::parseSSEndpointCompanionDescriptor(
    const IOUSBDescriptorHeader* descriptor) {
  auto* streaming = OSDynamicCast(VelmorUSBAudioStreamInterface3, currentInterface_);
  if (!streaming || descriptor->bLength < sizeof(IOUSBSuperSpeedEndpointCompanionDescriptor)) {
    return kIOReturnSuccess;
  }
  return streaming->setEndpointCompanion(
      reinterpret_cast<const IOUSBSuperSpeedEndpointCompanionDescriptor*>(descriptor));
}

IOReturn VelmorUSBAudioConfiguration3::parseCSInterface(const IOUSBDescriptorHeader* descriptor) {
  if (!currentInterface_ || descriptor->bLength < 3) return kIOReturnSuccess;
  const UInt8 subtype = reinterpret_cast<const UInt8*>(descriptor)[2];
  // Subtype numbers mean different things in streaming and control interfaces, so the kind of the
  // current object is settled before the subtype is compared. Subtypes without a setter here are
  // skipped with success.
  if (auto* streaming = OSDynamicCast(VelmorUSBAudioStreamInterface3, currentInterface_)) {
    if (subtype == kAudioSubtypeGeneral) return streaming->setGeneral(descriptor);
    if (subtype == kAudioSubtypeFormatType) return streaming->setFormatType(descriptor);
    return kIOReturnSuccess;
  }
  if (auto* control = OSDynamicCast(VelmorUSBAudio0200ControlInterface3, currentInterface_)) {
    if (subtype == kAudioSubtypeClockSource) return control->setClockSource(descriptor);
  }
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioConfiguration3::parseCSEndpoint(const IOUSBDescriptorHeader* descriptor) {
  auto* streaming = OSDynamicCast(VelmorUSBAudioStreamInterface3, currentInterface_);
  if (!streaming || descriptor->bLength < 3 ||
      reinterpret_cast<const UInt8*>(descriptor)[2] != kAudioSubtypeGeneral) {
    return kIOReturnSuccess;
  }
  return streaming->setAudioDataEndpoint(descriptor);
}

OSArray* VelmorUSBAudioConfiguration3::getInterface(UInt8 interfaceNumber) const {
  for (unsigned int i = 0; interfaceList_ && i < interfaceList_->getCount(); ++i) {
    auto* alternates = OSDynamicCast(OSArray, interfaceList_->getObject(i));
    auto* first =
        alternates ? OSDynamicCast(VelmorUSBAudioInterface3, alternates->getObject(0)) : nullptr;
    // The first alternate speaks for the whole list, as its entries share one number. The returned
    // array is not retained for the caller.
    if (first && first->getInterfaceNumber() == interfaceNumber) return alternates;
  }
  return nullptr;
}

VelmorUSBAudioInterface3* VelmorUSBAudioConfiguration3::getInterface(UInt8 interfaceNumber,
                                                                     UInt8 alternateSetting) const {
  OSArray* alternates = getInterface(interfaceNumber);
  for (unsigned int i = 0; alternates && i < alternates->getCount(); ++i) {
    auto* interface = OSDynamicCast(VelmorUSBAudioInterface3, alternates->getObject(i));
    // If the same number and setting occur twice in the descriptors, both are kept and the first
    // one is returned.
    if (interface && interface->getAlternateSetting() == alternateSetting) return interface;
  }
  return nullptr;
}

UInt8 VelmorUSBAudioConfiguration3::getNumInterfaces() const {
  // This is the count the descriptor claims. It can be larger than the number of lists in the
  // tree, since non-audio interfaces get none.
  return configurationDescriptor_.bNumInterfaces;
}

UInt32 VelmorUSBAudioConfiguration3::getNumAlternateSettings(UInt8 interfaceNumber) const {
  OSArray* alternates = getInterface(interfaceNumber);
  return alternates ? alternates->getCount() : 0;
}

VelmorUSBAudioControlInterface3* VelmorUSBAudioConfiguration3::getControlInterface() const {
  for (unsigned int i = 0; interfaceList_ && i < interfaceList_->getCount(); ++i) {
    auto* alternates = OSDynamicCast(OSArray, interfaceList_->getObject(i));
    if (!alternates) continue;
    // Looking at element 0 is enough to tell a control interface's list from a streaming one.
    if (auto* control = OSDynamicCast(VelmorUSBAudioControlInterface3, alternates->getObject(0))) {
      return control;
    }
  }
  return nullptr;
}

IOReturn VelmorUSBAudioConfiguration3::selectAlternateSetting(UInt8 interfaceNumber, UInt32 rate,
                                                              UInt8* alternateSetting) const {
  OSArray* alternates = getInterface(interfaceNumber);
  for (unsigned int i = 0; alternates && i < alternates->getCount(); ++i) {
    auto* streaming = OSDynamicCast(VelmorUSBAudioStreamInterface3, alternates->getObject(i));
    // A 2.0 streaming setting accepts any rate, so the first one in the list wins whatever the
    // rate. alternateSetting may be null when only the result matters.
    if (streaming && streaming->isAvailableSampleRate(rate)) {
      if (alternateSetting) *alternateSetting = streaming->getAlternateSetting();
      return kIOReturnSuccess;
    }
  }
  return kIOReturnError;
}

bool VelmorUSBAudioConfiguration3::isValidSampleRate(UInt8 interfaceNumber, UInt8 alternateSetting,
                                                     UInt32 rate) const {
  auto* streaming = OSDynamicCast(VelmorUSBAudioStreamInterface3,
                                  getInterface(interfaceNumber, alternateSetting));
  return streaming && streaming->isAvailableSampleRate(rate);
}

void VelmorUSBAudioConfiguration3::free() {
  // Releasing the outer array releases the inner ones and, through them, the interfaces.
  // currentInterface_ holds no reference, so it needs no release.
  OSSafeReleaseNULL(interfaceList_);
  OSObject::free();
}
