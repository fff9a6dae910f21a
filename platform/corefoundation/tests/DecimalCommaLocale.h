#pragma once
// Puts the process in a locale whose decimal separator is a comma for a test:
// an installed one (scripts/setup generates de_DE.UTF-8), or else one built
// with localedef into a temporary folder. Back to "C" when it goes.

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TemporaryRoot.h"

class DecimalCommaLocale {
 public:
  DecimalCommaLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
      if (select(name)) return;
    if (folder_.path().empty()) return;
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + folder_.path() + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return;
    setenv("LOCPATH", folder_.path().c_str(), 1);
    builtHere_ = true;
    select("de_DE.UTF-8");
  }
  ~DecimalCommaLocale() {
    std::setlocale(LC_ALL, "C");
    if (builtHere_) unsetenv("LOCPATH");
  }
  DecimalCommaLocale(const DecimalCommaLocale&) = delete;
  DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

  // False when no such locale could be found or made.
  bool active() const { return active_; }

 private:
  bool select(const char* name) {
    if (std::setlocale(LC_ALL, name) == nullptr) return false;
    char probe[8];
    std::snprintf(probe, sizeof probe, "%.1f", 2.5);
    active_ = std::string(probe) == "2,5";
    return active_;
  }

  TemporaryFolder folder_;
  bool builtHere_ = false;
  bool active_ = false;
};
