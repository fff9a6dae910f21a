/*
 * Holds one alternate setting: a copy of its interface descriptor plus two lists, endpoints and
 * companions, which stay null until their first entry arrives. attach fills the descriptor, while
 * setEndpoint and setEndpointCompanion append in call order, so an index in the getters is the
 * order of arrival. The getters that copy a field out return false and leave the output alone when
 * nothing is stored at that index.
 */
#include "VelmorUSBAudioInterface3.h"

OSDefineMetaClassAndStructors(VelmorUSBAudioInterface3, OSObject)

namespace {

// Appends a new leaf to the list, making the list with its first element.
template <class Leaf, class Descriptor>
IOReturn appendLeaf(OSArray*& list, const Descriptor* descriptor) {
  Leaf* leaf = Leaf::withDescriptor(descriptor);
  // A null leaf carries no reason, so with a descriptor present any such failure is reported as
  // kIOReturnNoMemory.
  if (!leaf) return descriptor ? kIOReturnNoMemory : kIOReturnBadArgument;
  bool added = false;
  if (list) {
    added = list->setObject(leaf);
  } else {
    const OSObject* first[] = {leaf};
    list = OSArray::withObjects(first, 1);
    added = list != nullptr;
  }
  // The array took its own reference, so this drops the creator's. The list is then the owner, or
  // the leaf is freed if it was not added.
  leaf->release();
  return added ? kIOReturnSuccess : kIOReturnNoMemory;
}

}  // namespace

IOReturn VelmorUSBAudioInterface3::attach(const IOUSBInterfaceDescriptor* descriptor) {
  // Cleared first, so after a refused descriptor the getters return zeros.
  interfaceDescriptor_ = {};
  if (!descriptor || descriptor->bLength < sizeof(IOUSBInterfaceDescriptor)) {
    return kIOReturnBadArgument;
  }
  interfaceDescriptor_ = *descriptor;
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioInterface3::setEndpoint(const IOUSBEndpointDescriptor* descriptor) {
  return appendLeaf<VelmorUSBAudioEndpoint3>(endpoints_, descriptor);
}

IOReturn VelmorUSBAudioInterface3::setEndpointCompanion(
    const IOUSBSuperSpeedEndpointCompanionDescriptor* descriptor) {
  // Companions are counted on their own, not by endpoint: if only the second endpoint has one, it
  // is companion 0 while its endpoint has index 1.
  return appendLeaf<VelmorUSBAudioEndpointCompanion3>(companions_, descriptor);
}

UInt8 VelmorUSBAudioInterface3::getLength() const {
  return interfaceDescriptor_.bLength;
}

UInt8 VelmorUSBAudioInterface3::getDescriptorType() const {
  return interfaceDescriptor_.bDescriptorType;
}

UInt8 VelmorUSBAudioInterface3::getInterfaceNumber() const {
  return interfaceDescriptor_.bInterfaceNumber;
}

UInt8 VelmorUSBAudioInterface3::getAlternateSetting() const {
  return interfaceDescriptor_.bAlternateSetting;
}

// The number the descriptor claims, not the length of endpoints_, so getEndpoint can return null
// for an index below it.
UInt8 VelmorUSBAudioInterface3::getNumEndpoints() const {
  return interfaceDescriptor_.bNumEndpoints;
}

UInt8 VelmorUSBAudioInterface3::getInterfaceClass() const {
  // For objects made by createInterface this is the class after conversion, so a remapped
  // vendor-class interface reports the Audio class.
  return interfaceDescriptor_.bInterfaceClass;
}

UInt8 VelmorUSBAudioInterface3::getInterfaceSubClass() const {
  return interfaceDescriptor_.bInterfaceSubClass;
}

UInt8 VelmorUSBAudioInterface3::getInterfaceProtocol() const {
  return interfaceDescriptor_.bInterfaceProtocol;
}

// Returns the string index iInterface, not an interface object or its number.
UInt8 VelmorUSBAudioInterface3::getInterface() const {
  return interfaceDescriptor_.iInterface;
}

const IOUSBInterfaceDescriptor* VelmorUSBAudioInterface3::getInterfaceDescriptor() const {
  return &interfaceDescriptor_;
}

VelmorUSBAudioEndpoint3* VelmorUSBAudioInterface3::getEndpoint(unsigned int index) const {
  // An index past the end makes getObject return null, and the cast passes that null on.
  return endpoints_ ? OSDynamicCast(VelmorUSBAudioEndpoint3, endpoints_->getObject(index))
                    : nullptr;
}

VelmorUSBAudioEndpointCompanion3* VelmorUSBAudioInterface3::getEndpointCompanion(
    unsigned int index) const {
  return companions_
             ? OSDynamicCast(VelmorUSBAudioEndpointCompanion3, companions_->getObject(index))
             : nullptr;
}

// Copies one field of the leaf at an index, if there is one.
template <class Leaf, class Value, class Read>
static bool readField(Leaf* leaf, Value* out, Read read) {
  if (!leaf || !out) return false;
  *out = read(*leaf);
  return true;
}

bool VelmorUSBAudioInterface3::getEndpointAddress(unsigned int index, UInt8* address) const {
  return readField(getEndpoint(index), address, [](auto& e) { return e.getAddress(); });
}

bool VelmorUSBAudioInterface3::getMaxPacketSize(unsigned int index, UInt16* size) const {
  return readField(getEndpoint(index), size, [](auto& e) { return e.getMaxPacketSize(); });
}

bool VelmorUSBAudioInterface3::getInterval(unsigned int index, UInt8* interval) const {
  return readField(getEndpoint(index), interval, [](auto& e) { return e.getInterval(); });
}

bool VelmorUSBAudioInterface3::getAttributes(unsigned int index, UInt8* attributes) const {
  return readField(getEndpoint(index), attributes, [](auto& e) { return e.getAttributes(); });
}

bool VelmorUSBAudioInterface3::getBytesPerInterval(unsigned int index, UInt16* bytes) const {
  return readField(getEndpointCompanion(index), bytes,
                   [](auto& c) { return c.getBytesPerInterval(); });
}

void VelmorUSBAudioInterface3::free() {
  // The lists own their entries, so a pointer from getEndpoint or getEndpointCompanion must be
  // retained by a caller that needs it longer than this object.
  OSSafeReleaseNULL(endpoints_);
  OSSafeReleaseNULL(companions_);
  OSObject::free();
}
