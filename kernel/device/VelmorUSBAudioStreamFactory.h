#pragma once
// How the engine makes its streams: the isochronous input and output streams,
// unless a host installed a factory that answers a new stream of a direction
// (1 input, otherwise output) with a reference count of 1, not yet
// initialised, or null. The bundle exports the setter, so the engine's tests
// can install streams that record what they are asked.

#include "VelmorUSBAudioStreamControl.h"

using VelmorUSBAudioStreamFactoryFunction = VelmorUSBAudioStreamControl* (*)(UInt32 direction,
                                                                             void* context);

extern "C" __attribute__((visibility("default"))) void VelmorUSBAudioSetStreamFactory(
    VelmorUSBAudioStreamFactoryFunction factory, void* context);

// The installed factory's stream, or a new isochronous stream.
VelmorUSBAudioStreamControl* VelmorUSBAudioCreateStream(UInt32 direction);
