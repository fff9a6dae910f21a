#include "CLocaleScope.h"

namespace cf {
namespace {

// Made once and kept for the process; "C" always exists.
locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return locale;
}

}  // namespace

CLocaleScope::CLocaleScope() : previous_(uselocale(cLocale())) {}

CLocaleScope::~CLocaleScope() {
  uselocale(previous_);
}

}  // namespace cf
