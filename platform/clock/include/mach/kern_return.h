#pragma once
// Result codes of the mach calls the platform provides.

#ifdef __cplusplus
extern "C" {
#endif

typedef int kern_return_t;

#define KERN_SUCCESS 0
#define KERN_NO_SPACE 3
#define KERN_INVALID_ARGUMENT 4
#define KERN_INVALID_NAME 15
#define KERN_INVALID_TASK 16
#define KERN_INVALID_RIGHT 17
#define KERN_INVALID_VALUE 18
#define KERN_UREFS_OVERFLOW 19
#define KERN_NOT_SUPPORTED 46

#ifdef __cplusplus
}
#endif
