#pragma once
// The bundles a host has entered the module with, kept (and retained) until
// the last exit. The first one is the module's own bundle.

#include <CoreFoundation/CFBundle.h>

namespace Quenhardt::ModuleBundles {

// Ignores a null bundle; true in every case.
bool enter(CFBundleRef bundle);
// Releases every kept bundle at the last exit; an exit without an entry
// changes nothing. True in every case.
bool exit();

CFBundleRef moduleBundle();
// The file-system path of the module's bundle, empty before the first entry.
const char* modulePath();

}  // namespace Quenhardt::ModuleBundles
