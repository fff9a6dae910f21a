#pragma once
// One plug-in found in the plug-ins folder; holds one retain on it.

#include <CoreFoundation/CoreFoundation.h>
#include <CrossPlatformCOM.h>

class TPlugDescription {
 public:
  // Takes over the caller's reference.
  explicit TPlugDescription(CFPlugInRef plugIn) : plugIn_(plugIn) {}
  TPlugDescription(const TPlugDescription&) = delete;
  TPlugDescription& operator=(const TPlugDescription&) = delete;
  ~TPlugDescription();

  // Whether an element "vendor,product" of the bundle's "TargetVenderProductID"
  // names the two ids; index receives the first such element's position.
  bool testId(int vendor, int product, int& index) const;
  // A new instance of the first type the bundle declares, from the first of its
  // factories that makes one; null when none does.
  IUnknown* queryInterface() const;

 private:
  CFPlugInRef plugIn_;
};
