#pragma once
// The bulk communication libraries: 0 the USB bulk plug-in, 1 the Thunderbolt
// library. g_bulkLibPlugins is index-parallel, null where a library was not
// found; the bulk notification bridge fills and releases it.

#include "BulkLibInfo.h"

inline constexpr int kBulkLibCount = 2;

extern const BulkLibInfo g_bulkLibInfos[kBulkLibCount];
extern CFPlugInRef g_bulkLibPlugins[kBulkLibCount];
