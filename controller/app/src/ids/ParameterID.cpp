/*
 * Hands the parent to QObject; with null, the creator keeps ownership.
 */
#include "ParameterID.h"

ParameterID::ParameterID(QObject* parent) : QObject(parent) {}
