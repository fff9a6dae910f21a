#include "VQUSBAudioPlugIn.h"

#include <mutex>

#include "VQUSBAudioObjectMap.h"

AudioServerPlugInHostRef VQUSBAudioPlugIn::sHost = nullptr;

VQUSBAudioPlugIn::VQUSBAudioPlugIn()
    : VQUSBAudioObject(kAudioObjectPlugInObject, kAudioPlugInClassID, kAudioObjectClassID,
                       kAudioObjectUnknown) {}

VQUSBAudioPlugIn& VQUSBAudioPlugIn::GetInstance() {
  static std::once_flag once;
  static VQUSBAudioPlugIn* instance = nullptr;
  std::call_once(once, [] {
    instance = new VQUSBAudioPlugIn();
    VQUSBAudioObjectMap::MapObject(kAudioObjectPlugInObject, instance);
    instance->Activate();
  });
  return *instance;
}
