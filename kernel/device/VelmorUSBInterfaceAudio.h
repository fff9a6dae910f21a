#pragma once
// Matched on the device's audio interfaces, so that no other driver takes
// them; the device's own service drives them.

#include <IOKit/IOService.h>

class VelmorUSBInterfaceAudio : public IOService {
  OSDeclareDefaultStructors(VelmorUSBInterfaceAudio)

 public:
  bool start(IOService* provider) override;
};
