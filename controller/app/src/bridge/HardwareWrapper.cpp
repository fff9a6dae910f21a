/*
 * Joins the device layer's Hardware to Qt by emitting its all-data callback as the signal
 * notifyRcvAllData.
 */
#include "HardwareWrapper.h"

HardwareWrapper::HardwareWrapper(QObject* parent, Instance* instance)
    : QObject(parent), Hardware(instance), boundInstance_(instance) {}

HardwareWrapper::~HardwareWrapper() = default;

bool HardwareWrapper::initialize() {
  return Hardware::initialize();
}

void HardwareWrapper::notifyInstanceAllData() {
  emit notifyRcvAllData();
}
