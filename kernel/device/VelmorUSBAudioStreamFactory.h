#pragma once
// How the engine makes its streams until the isochronous stream classes
// exist: a factory that answers a new stream of a direction (1 input, 0
// output) with a reference count of 1, not yet initialised, or null. The
// bundle exports the setter, so a host can install the streams it is to use.

#include "VelmorUSBAudioStreamControl.h"

using VelmorUSBAudioStreamFactoryFunction = VelmorUSBAudioStreamControl* (*)(UInt32 direction,
                                                                             void* context);

extern "C" __attribute__((visibility("default"))) void VelmorUSBAudioSetStreamFactory(
    VelmorUSBAudioStreamFactoryFunction factory, void* context);

// Null when no factory is installed.
VelmorUSBAudioStreamControl* VelmorUSBAudioCreateStream(UInt32 direction);
