#pragma once
// How the device makes its engine: a factory that answers a new, initialised
// engine (reference count 1), or null. The driver bundle exports the setter,
// so a host can install the engine the bundle is to use.

#include "VelmorUSBAudioEngineControl.h"

using VelmorUSBAudioEngineFactoryFunction = VelmorUSBAudioEngineControl* (*)(void* context);

extern "C" __attribute__((visibility("default"))) void VelmorUSBAudioSetEngineFactory(
    VelmorUSBAudioEngineFactoryFunction factory, void* context);

// Null when no factory is installed.
VelmorUSBAudioEngineControl* VelmorUSBAudioCreateEngine();
