/*
 * Starts as a plain IOService and adds no behaviour of its own.
 */
#include "VelmorUSBInterfaceAudio.h"

OSDefineMetaClassAndStructors(VelmorUSBInterfaceAudio, IOService)

bool VelmorUSBInterfaceAudio::start(IOService* provider) {
  return IOService::start(provider);
}
