/*
 * Gives the platform's scalar names fixed widths through the stdint.h types, so lengths and
 * layouts built on them, UniChar's 16 bits included, stay the same.
 */
#pragma once
// Basic scalar types shared by the platform stand-ins.

#include <stdint.h>

typedef unsigned char Boolean;
typedef uint8_t UInt8;
typedef int8_t SInt8;
typedef uint16_t UInt16;
typedef int16_t SInt16;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef uint64_t UInt64;
typedef int64_t SInt64;
typedef float Float32;
typedef double Float64;
typedef UInt16 UniChar;
typedef UInt32 UTF32Char;
typedef SInt32 OSStatus;
typedef SInt16 OSErr;
typedef UInt32 OSType;
typedef UInt32 FourCharCode;

enum { noErr = 0 };
