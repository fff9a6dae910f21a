#pragma once
// The fixed texts and preference keys of the version and notice lines.

#include <VelmorDeviceIds.h>

// The USB driver's preferences domain (the driver's bundle identifier).
inline constexpr char APPLICATION_ID[] = VELMOR_DRIVER_PREFERENCES_DOMAIN;
inline constexpr char VERSION_KEY[] = "version";
inline constexpr char COPYRIGHT_KEY[] = "CopyrightYear";
inline constexpr char VERSION_STRING[] = "Velmor Quenhardt USB Driver";
inline constexpr char COPYRIGHT_FRONT_STRING[] = "Copyright (c)";
inline constexpr char COPYRIGHT_BACK_STRING[] = "Velmor Quenhardt Corporation.";
// What the lines are formatted into; a longer text is cut at a character boundary.
inline constexpr unsigned kTextBufferSize = 128;
