#pragma once
// The mach interfaces' truth value.

#ifdef __cplusplus
extern "C" {
#endif

typedef int boolean_t;

#ifdef __cplusplus
}
#endif
