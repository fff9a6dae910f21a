// The bundle's exported entry points.

#include <CoreFoundation/CFBundle.h>

#include <cstring>
#include <new>

#include "base/TextFields.h"
#include "entry/ModuleBundles.h"
#include "factory/CPluginFactory.h"
#include "info/VelmorQuenhardtUSBASIOInfo.h"

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

using namespace Quenhardt;

namespace {

// The words are stored high byte first, so the identifier's bytes begin BE 93 90 2A.
constexpr FUID kInfoClassId{0xBE93902A, 0xB16340F5, 0x924D1740, 0x47D67155};
constexpr char kVendor[] = "Velmor Corporation";
constexpr char kCategory[] = "TSVINFO";
constexpr char kClassName[] = "Velmor Quenrhardt USB Device Infomation";

FactoryInformation makeFactoryInformation() {
  FactoryInformation information;
  // Fields not set below read as zeros or empty texts.
  std::memset(&information, 0, sizeof information);
  copyText(information.vendor, kVendor, sizeof kVendor);
  information.flags = FactoryInformation::kUnicodeClassInformation;
  return information;
}

ClassInformation makeClassInformation() {
  ClassInformation information;
  std::memset(&information, 0, sizeof information);
  // An identifier is raw bytes and may contain zeros, so it is copied whole, not as text.
  std::memcpy(information.classId, kInfoClassId.data(), sizeof information.classId);
  information.cardinality = 1;
  copyText(information.category, kCategory, sizeof kCategory);
  copyText(information.name, kClassName, sizeof kClassName);
  return information;
}

// Runs with the factory lock held, when acquire() finds no current factory. The two information
// records are local statics, built once and used again if another factory is made after the first
// is gone. A failed allocation reaches the host as a null pointer.
CPluginFactory* makeFactory() {
  static const FactoryInformation factoryInformation = makeFactoryInformation();
  auto* factory = new (std::nothrow) CPluginFactory(factoryInformation);
  if (factory == nullptr) return nullptr;
  static const ClassInformation classInformation = makeClassInformation();
  factory->registerClass(&classInformation, VelmorQuenhardtUSBASIOInfo::create, nullptr);
  factory->mark();
  return factory;
}

}  // namespace

PLUGIN_EXPORT bool bundleEntry(CFBundleRef bundle) {
  return ModuleBundles::enter(bundle);
}

PLUGIN_EXPORT bool bundleExit() {
  return ModuleBundles::exit();
}

// The host gives its reference back with release(). When the last one goes the factory is deleted,
// and the next call here makes a new one.
PLUGIN_EXPORT IPluginFactory* GetPluginFactory() {
  return CPluginFactory::acquire(makeFactory);
}
