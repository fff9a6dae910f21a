#pragma once
// The plug-in's exported counters: live top-level objects, and server locks,
// which nothing changes.

#include <cstdint>

#define MEMAPI_EXPORT __attribute__((visibility("default")))

extern "C" {
MEMAPI_EXPORT extern int32_t g_cComponents;
MEMAPI_EXPORT extern int32_t g_cServerLocks;
}
