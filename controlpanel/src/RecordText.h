#pragma once
// The texts of a device record from the bulk plug-in, read no further than
// their stored count allows: a count outside 2 to 257 (a length outside 1 to
// 256 characters) gives no text.

#include <USBBulk/UsbBulkRecords.h>

#include <string>

// The count − 1 characters stored.
std::u16string RecordText(const tagUBSTRING& text);
// The stored characters before the first zero.
std::u16string RecordTextToZero(const tagUBSTRING& text);
