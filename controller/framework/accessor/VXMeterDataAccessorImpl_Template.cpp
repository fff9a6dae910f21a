/*
 * Hands the ids and the parent to the base class, which keeps the ids as constants.
 */
#include "VXMeterDataAccessorImpl_Template.h"

VXMeterDataAccessorImpl_Template::VXMeterDataAccessorImpl_Template(const QString& deviceID,
                                                                   VXMeterID::ID meterID,
                                                                   QObject* parent)
    : VXMeterDataAccessorAbstractImpl(deviceID, meterID, parent) {}
