#pragma once
// Screens untrusted property-list bytes before libplist reads them. libplist
// 2.2 recurses once per nesting level while reading and freeing, and expands
// binary objects that are referenced many times into separate copies, so a
// small crafted file could exhaust the stack or memory. These checks bound
// the nesting depth and the number of values, make sure every binary object
// lies inside the file, and refuse what libplist would read wrongly or stop
// on: text holding a 0 character, dates outside its 32-bit range.

#include <cstddef>
#include <cstdint>

namespace cf::plist {

constexpr size_t kMaxBytes = size_t(64) << 20;
constexpr size_t kMaxDepth = 512;
constexpr size_t kMaxValues = size_t(1) << 21;

// bytes start with "bplist00".
bool binaryShapeIsSafe(const uint8_t* bytes, size_t length);

// Tags must nest properly under a single root element, no DOCTYPE may carry
// an internal subset, and the text must hold no 0 byte. Keys stand only in
// dictionaries, each before its value, and the text of every integer, real,
// date and data element must be well formed (XmlScalarText.h).
bool xmlShapeIsSafe(const uint8_t* bytes, size_t length);

}  // namespace cf::plist
