/*
 * Forwards each request to the bridge found at the moment of the call and keeps no state. Nothing
 * is returned, so QML cannot tell a request dropped for want of a bridge from one passed on.
 */
#include "FunctionAccessor.h"

#include "ParameterModelBridge.h"

FunctionAccessor::FunctionAccessor(QObject* parent) : QObject(parent) {}

// A config that does not convert to an integer is sent as 0.
void FunctionAccessor::sendSaveConfig(QVariant config) {
  if (ParameterModelBridge* bridge = ParameterModelBridge::instance())
    bridge->sendSaveConfig(config.toInt());
}

void FunctionAccessor::sendDiscardConfig(QVariant config) {
  if (ParameterModelBridge* bridge = ParameterModelBridge::instance())
    bridge->sendDiscardConfig(config.toInt());
}

void FunctionAccessor::sendFunctionReset() {
  if (ParameterModelBridge* bridge = ParameterModelBridge::instance()) bridge->sendFactoryReset();
}

void FunctionAccessor::sendCheckDirty(QVariant config) {
  if (ParameterModelBridge* bridge = ParameterModelBridge::instance())
    bridge->sendCheckDirty(config.toInt());
}
