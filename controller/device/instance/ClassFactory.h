#pragma once
// The only way the application creates the layer's objects: the event-driven
// manager and instances, whose work runs on the creating (main) thread.

#include <ModelLib/IMemAPI.h>

class Instance;
class InstanceManager;

class ClassFactory {
 public:
  // The second argument is not used; a null identifier names the main bundle.
  static bool create(InstanceManager*& out, void*, const char* bundleIdentifier);
  // False, and out untouched, for a null plug-in; the third argument is not used.
  static bool create(Instance*& out, IMemAPI* memApi, void*);
};
