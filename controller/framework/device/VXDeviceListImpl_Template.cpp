/*
 * Only hands the parent on; the constant answers are in the header.
 */
#include "VXDeviceListImpl_Template.h"

VXDeviceListImpl_Template::VXDeviceListImpl_Template(QObject* parent)
    : VXDeviceListAbstractImpl(parent) {}
