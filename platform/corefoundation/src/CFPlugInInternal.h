#pragma once
// What the bundle code asks of the plug-in registry.

#include <CoreFoundation/CFBase.h>

struct __CFBundle;

namespace cf {

// The live instances counted for the factories the bundle registered.
CFIndex liveInstancesOf(const __CFBundle* plugIn);

}  // namespace cf
