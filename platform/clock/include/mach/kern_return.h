#pragma once
// Result codes of the mach calls the platform provides.

#ifdef __cplusplus
extern "C" {
#endif

typedef int kern_return_t;

#define KERN_SUCCESS 0
#define KERN_INVALID_ARGUMENT 4

#ifdef __cplusplus
}
#endif
