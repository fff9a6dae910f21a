#pragma once
// An Audio Class 1.0 AudioControl interface: no class-specific data is kept.

#include "VelmorUSBAudioControlInterface3.h"

class VelmorUSBAudio0100ControlInterface3 : public VelmorUSBAudioControlInterface3 {
  OSDeclareDefaultStructors(VelmorUSBAudio0100ControlInterface3)
};
