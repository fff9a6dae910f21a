#pragma once

#include "MusicalEq.h"

// Level in dB of one section at frequency f for sampling rate fs.
double sectionLevel(const FilterCoef& coef, double f, double fs);
