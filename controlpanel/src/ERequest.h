#pragma once
// The six switch items of the settings protocol, in their fixed order; the
// order is also the kind of a pending request.

enum ERequest : int {
  ePMState = 0,  // "PM"
  eALState = 1,  // "AL"
  eALMode = 2,   // "LM"
  eSSMode = 3,   // "UT", the USB mode
  eSRMode = 4,   // "SR"
  eCSMode = 5,   // "CS"
};

inline constexpr int kRequestCount = 6;
