#pragma once
// Making and dropping ports and rights in the task's name space. A name
// holds at most one receive right and a count of send rights (user
// references); it is freed once it holds neither. When its receive right
// goes, the port dies: its queued messages are dropped and remaining send
// references make the name a dead name, to which every send fails.
//
// Thread names (mach_thread_self) carry no counted rights: deallocating or
// destroying one does nothing and succeeds.
//
// Every call takes mach_task_self() as its space; another answers
// KERN_INVALID_TASK.

#include <mach/kern_return.h>
#include <mach/mach_types.h>
#include <mach/message.h>

#ifdef __cplusplus
extern "C" {
#endif

// MACH_PORT_RIGHT_RECEIVE only: a new port, its receive right under a new name.
__attribute__((visibility("default"))) kern_return_t mach_port_allocate(ipc_space_t task,
                                                                        mach_port_right_t right,
                                                                        mach_port_name_t* name);
// Adds one send reference to name, which must also be poly:
// MACH_MSG_TYPE_MAKE_SEND needs the receive right, MACH_MSG_TYPE_COPY_SEND a
// send right.
__attribute__((visibility("default"))) kern_return_t mach_port_insert_right(
    ipc_space_t task, mach_port_name_t name, mach_port_t poly, mach_msg_type_name_t polyPoly);
// Drops one send or dead-name reference.
__attribute__((visibility("default"))) kern_return_t mach_port_deallocate(ipc_space_t task,
                                                                          mach_port_name_t name);
// Drops every right the name holds and frees it.
__attribute__((visibility("default"))) kern_return_t mach_port_destroy(ipc_space_t task,
                                                                       mach_port_name_t name);
// Changes the references of one right: the receive right goes with -1;
// send and dead-name references change by delta, never below 0.
__attribute__((visibility("default"))) kern_return_t mach_port_mod_refs(ipc_space_t task,
                                                                        mach_port_name_t name,
                                                                        mach_port_right_t right,
                                                                        mach_port_delta_t delta);

#ifdef __cplusplus
}
#endif
