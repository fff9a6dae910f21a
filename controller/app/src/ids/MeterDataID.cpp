/*
 * Passes the parent to QObject, which deletes this object with it.
 */
#include "MeterDataID.h"

MeterDataID::MeterDataID(QObject* parent) : QObject(parent) {}
