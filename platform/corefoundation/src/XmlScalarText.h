#pragma once
// Lexical checks of the text of XML property-list scalars, for what libplist
// would otherwise read as a plausible value: "12abc" as 12, an integer out of
// range as its limit, "010" as octal 8, a malformed date as 1970, truncated
// base64 as no bytes. The text is the element's content between its tags.

#include <string_view>

namespace cf::plist {

// Decimal, optionally signed, without leading zeros, from INT64_MIN to UINT64_MAX.
bool isIntegerText(std::string_view text);
// A decimal number with an optional exponent that stays finite, or nan,
// inf or infinity with an optional sign.
bool isRealText(std::string_view text);
// "YYYY-MM-DDTHH:MM:SSZ", a real time within libplist's 32-bit range of
// seconds from 2001 (the years 1933 to 2068).
bool isDateText(std::string_view text);
// Base64 in groups of four, '=' only as the last one or two characters;
// white space anywhere.
bool isDataText(std::string_view text);

}  // namespace cf::plist
