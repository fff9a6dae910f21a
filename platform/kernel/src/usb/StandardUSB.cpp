/*
 * Walks the descriptors packed behind a configuration header. getNextDescriptor does the stepping
 * and bounds checks, and the other two filter its results by type and minimum length. Passing null
 * as current starts a walk, and a null result ends it.
 */
#include <IOKit/usb/USB.h>

namespace StandardUSB {

const IOUSBDescriptorHeader* getNextDescriptor(const IOUSBConfigurationDescriptor* configuration,
                                               const IOUSBDescriptorHeader* current) {
  if (!configuration) return nullptr;
  const UInt8* begin = reinterpret_cast<const UInt8*>(configuration);
  const UInt8* end = begin + configuration->wTotalLength;
  const UInt8* next = current ? reinterpret_cast<const UInt8*>(current) + current->bLength
                              : begin + configuration->bLength;
  // A zero length would return the same descriptor again and loop forever.
  if (current && current->bLength == 0) return nullptr;
  // With a wTotalLength of 25 and descriptors of 9, 9 and 7 bytes, the steps reach offsets 9, 18
  // and 25, and the walk ends there.
  if (next + sizeof(IOUSBDescriptorHeader) > end) return nullptr;
  const IOUSBDescriptorHeader* header = reinterpret_cast<const IOUSBDescriptorHeader*>(next);
  if (header->bLength < sizeof(IOUSBDescriptorHeader) || next + header->bLength > end) {
    return nullptr;
  }
  return header;
}

const IOUSBInterfaceDescriptor* getNextInterfaceDescriptor(
    const IOUSBConfigurationDescriptor* configuration, const IOUSBDescriptorHeader* current) {
  for (const IOUSBDescriptorHeader* header = getNextDescriptor(configuration, current); header;
       header = getNextDescriptor(configuration, header)) {
    if (header->bDescriptorType == kIOUSBDescriptorTypeInterface &&
        header->bLength >= sizeof(IOUSBInterfaceDescriptor)) {
      return reinterpret_cast<const IOUSBInterfaceDescriptor*>(header);
    }
  }
  return nullptr;
}

const IOUSBEndpointDescriptor* getNextEndpointDescriptor(
    const IOUSBConfigurationDescriptor* configuration, const IOUSBInterfaceDescriptor* interface,
    const IOUSBDescriptorHeader* current) {
  const IOUSBDescriptorHeader* header = getNextDescriptor(
      configuration, current ? current : reinterpret_cast<const IOUSBDescriptorHeader*>(interface));
  for (; header; header = getNextDescriptor(configuration, header)) {
    // Endpoints belong to the interface descriptor before them, so the next one, even an alternate
    // setting of the same interface, ends the search.
    if (header->bDescriptorType == kIOUSBDescriptorTypeInterface) return nullptr;
    if (header->bDescriptorType == kIOUSBDescriptorTypeEndpoint &&
        header->bLength >= sizeof(IOUSBEndpointDescriptor)) {
      return reinterpret_cast<const IOUSBEndpointDescriptor*>(header);
    }
  }
  return nullptr;
}

}  // namespace StandardUSB
