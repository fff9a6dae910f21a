/*
 * Defines registry keys, plane names and notification types as string literal macros, so that one
 * spelling serves wherever a C string is expected, and a literal can be joined to its neighbours
 * at compile time.
 */
#pragma once
// Keys and names of matching dictionaries, planes and notifications.

#define kIOProviderClassKey "IOProviderClass"
#define kIONameMatchKey "IONameMatch"
#define kIOPropertyMatchKey "IOPropertyMatch"
#define kIOUserClientClassKey "IOUserClientClass"
#define kIOCFPlugInTypesKey "IOCFPlugInTypes"

#define kIOServicePlane "IOService"
#define kIOUSBPlane "IOUSB"

#define kIOPublishNotification "IOServicePublish"
#define kIOFirstPublishNotification "IOServiceFirstPublish"
#define kIOMatchedNotification "IOServiceMatched"
#define kIOFirstMatchNotification "IOServiceFirstMatch"
#define kIOTerminatedNotification "IOServiceTerminate"
#define kIOGeneralInterest "IOGeneralInterest"
