/*
 * Construction and destruction do nothing, as there is no activity to hold.
 */
#include "PreventAppNap.h"

PreventAppNap::PreventAppNap() = default;

PreventAppNap::~PreventAppNap() = default;
