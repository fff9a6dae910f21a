#pragma once
// An AudioControl interface. Terminals, units and their controls are not kept.

#include "VelmorUSBAudioInterface3.h"

class VelmorUSBAudioControlInterface3 : public VelmorUSBAudioInterface3 {
  OSDeclareDefaultStructors(VelmorUSBAudioControlInterface3)
};
