#pragma once
// The user tasks that open connections to kernel services. The process's
// own task (mach_task_self()) always exists; tests make further simulated
// tasks and end them. A task's death ends its connections with clientDied;
// the ports it received on are the test's to destroy, as the process's own
// would go with it.

#include <IOKit/IOTypes.h>
#include <mach/port.h>

class IOUserClient;

namespace platform::kernel::tasks {

// The task of a task port, or null for a name that is none or whose task died.
task_t taskForPort(mach_port_t taskPort);
// A new task; its port is a port name of its own.
mach_port_t create();
// The task dies: each connection it still has gets clientDied, in the order
// opened, on the calling thread. The process's own task does not die.
void terminate(mach_port_t taskPort);

// The connections of a task, kept by user-space IOKit: add holds a
// reference; remove answers false when the connection is no longer the
// task's (it died or was removed).
bool addConnection(task_t task, IOUserClient* client);
bool removeConnection(task_t task, IOUserClient* client);

}  // namespace platform::kernel::tasks
