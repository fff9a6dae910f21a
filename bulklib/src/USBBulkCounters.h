#pragma once
// The plug-in's exported counters: live library objects, and server locks,
// which nothing changes.

#include <cstdint>

extern "C" {
__attribute__((visibility("default"))) extern int32_t g_cComponents;
__attribute__((visibility("default"))) extern int32_t g_cServerLocks;
}
