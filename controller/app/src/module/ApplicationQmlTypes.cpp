/*
 * Makes C++ classes usable from QML and names the languages on offer. Most classes are registered
 * as types that QML code creates for itself, while three are singletons fetched through a provider
 * function. A module, version and name given here must match the imports and type names in the QML
 * files.
 */
#include "ApplicationQmlTypes.h"

#include <FileAccessor.h>
#include <FunctionAccessor.h>
#include <GmHdmiInfo.h>
#include <GmPreset.h>
#include <GmUtility.h>
#include <MeterDataAccessor.h>
#include <MeterDataID.h>
#include <ParameterAccessor.h>
#include <ParameterID.h>
#include <ParameterModelBridge.h>
#include <PresetNameAccessor.h>
#include <PresetNameID.h>
#include <ProductID.h>
#include <StreamDeckServer.h>

#include <QtQml>

void registerApplicationQmlTypes() {
  constexpr const char* kFramework = "vxframework";
  qmlRegisterType<ParameterAccessor>(kFramework, 1, 0, "VXParameterAccessor");
  qmlRegisterType<ParameterID>(kFramework, 1, 0, "VXParamID");
  qmlRegisterType<MeterDataAccessor>(kFramework, 1, 0, "VXMeterDataAccessor");
  qmlRegisterType<MeterDataID>(kFramework, 1, 0, "VXMeterID");

  constexpr const char* kApplication = "vqkapp";
  qmlRegisterType<FileAccessor>(kApplication, 1, 0, "FileAccessor");
  qmlRegisterType<FunctionAccessor>(kApplication, 1, 0, "FunctionAccessor");
  qmlRegisterType<PresetNameAccessor>(kApplication, 1, 0, "PresetNameAccessor");
  qmlRegisterType<PresetNameID>(kApplication, 1, 0, "PresetNameID");
  qmlRegisterType<ParameterModelBridge>(kApplication, 1, 0, "ParameterModelBridge");
  qmlRegisterType<ProductID>(kApplication, 1, 0, "ProductID");
  qmlRegisterType<StreamDeckServer>(kApplication, 1, 0, "StreamDeckServer");
  // GmPreset has a private constructor, so QML could not create one itself; the provider hands
  // over the object instead.
  qmlRegisterSingletonType<GmPreset>(kApplication, 1, 0, "GmPreset", GmPreset::qmlInstance);
  qmlRegisterSingletonType<GmHdmiInfo>(kApplication, 1, 0, "GmHdmiInfo", GmHdmiInfo::qmlInstance);
  qmlRegisterSingletonType<GmUtility>(kApplication, 1, 0, "GmUtility", GmUtility::qmlInstance);
}

QVariantMap applicationLanguages() {
  // QVariantMap sorts by key, so iteration follows the locale codes, not the order written here.
  // The default language, en_US, has to stay among the keys.
  return {{"en_US", "English"}, {"ja_JP", "Japanese"}, {"zh_CN", "Chinese"}};
}
