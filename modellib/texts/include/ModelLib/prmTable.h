#pragma once
// Conversion between parameter values and their display texts, in both
// directions. Independent of the process locale: the host runs with the user's
// locale, where the decimal separator may be a comma. Stateless; any thread.

#include <cstdint>

class prmTable {
 public:
  // The display text of value, owned by the table; null for an id above 853,
  // an id without texts or a value outside the parameter's range.
  static const char* prmString(uint16_t id, int value);

  // The value whose text matches text, or the nearest one; ok tells whether
  // one was found. An id without texts reads text as an unsigned decimal
  // number. For an id above 853 the result is 0 and ok is left as the caller
  // set it; a null text is not found.
  static int prmValue(uint16_t id, const char* text, bool& ok);

  // text read as a number from its start, as strtod reads it in the C locale;
  // a "k" right after the number multiplies it by 1000. isNumber is false when
  // anything else follows the number, when there is no number, and for texts
  // that begin "-INF".
  static double cnv2Val(const char* text, bool& isNumber);
};
