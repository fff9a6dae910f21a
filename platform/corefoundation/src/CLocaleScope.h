#pragma once
// Puts the calling thread in the C locale for a scope. libplist reads and
// writes numbers with the C library, which follows the locale, and property
// lists must not depend on the process locale.

#include <locale.h>

namespace cf {

class CLocaleScope {
 public:
  CLocaleScope();
  ~CLocaleScope();
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

  // For the calls that take a locale (strtod_l ...).
  static locale_t cLocale();

 private:
  locale_t previous_;
};

}  // namespace cf
