#include "CLocaleScope.h"

namespace cf {

// Made once and kept for the process; "C" always exists.
locale_t CLocaleScope::cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return locale;
}

CLocaleScope::CLocaleScope() : previous_(uselocale(cLocale())) {}

CLocaleScope::~CLocaleScope() {
  uselocale(previous_);
}

}  // namespace cf
