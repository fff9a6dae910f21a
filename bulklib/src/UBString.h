#pragma once
// Texts in and out of tagUBSTRING, and their UTF-8 cuts.

#include <CoreFoundation/CoreFoundation.h>
#include <USBBulk/UsbBulkRecords.h>

#include <string>

namespace bulklib {

// Stores at most 255 UTF-16 units of text, never half a surrogate pair; a
// text shorter than 2 characters stores nothing and count 0. A null text leaves the field as it is.
void SetUBString(tagUBSTRING& field, CFStringRef text);

// The bytes of a UTF-8 text that fit in maxBytes without cutting a character.
size_t UTF8Fit(const std::string& text, size_t maxBytes);

// The field's text in UTF-8, cut at a character boundary to at most maxBytes.
std::string UBStringUTF8(const tagUBSTRING& field, size_t maxBytes);

}  // namespace bulklib
