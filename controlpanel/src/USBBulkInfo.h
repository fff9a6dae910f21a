#pragma once
// One request sent and not yet answered.

#include <CoreFoundation/CFDate.h>

struct USBBulkInfo {
  int kind;        // an ERequest value; −1 once expired
  CFDateRef time;  // when it was sent; owned
};
