#pragma once

#include "MusicalEq.h"

// The EQ designs of the Legacy musical type: a peaking filter and two shelves built from
// bilinear-transformed analogue prototypes. They never fail: F is raised to at least 15 Hz, Q to
// at least 0.1 and the sampling rate to at least 44100 Hz.
enum LegacyEqType : unsigned { kLegacyPeaking = 0, kLegacyLowShelf = 4, kLegacyHighShelf = 6 };

// Writes one section; a gain of exactly 0, or a type without a design, gives pass-through.
void calcLegacyCoef(FilterCoef& coef, int fs, unsigned type, double q, double gain, double f);
