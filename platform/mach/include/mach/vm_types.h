#pragma once
// The machine's natural integer types, as the mach interfaces use them.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t natural_t;
typedef int32_t integer_t;

#ifdef __cplusplus
}
#endif
