/*
 * Makes the event-driven objects behind the base class pointers; the caller gets the raw pointer
 * and must see to its deletion.
 */
#include "ClassFactory.h"

#include "InstanceForEditor.h"
#include "InstanceManagerForEditor.h"

bool ClassFactory::create(InstanceManager*& out, void*, const char* bundleIdentifier) {
  out = new InstanceManagerForEditor(bundleIdentifier);
  return true;
}

bool ClassFactory::create(Instance*& out, IMemAPI* memApi, void*) {
  if (memApi == nullptr) return false;
  out = new InstanceForEditor(memApi);
  return true;
}
