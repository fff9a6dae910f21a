// The task's port calls, over the one name space.

#include <mach/mach_init.h>
#include <mach/mach_port.h>

#include "PortSpace.h"

using platform::mach::PortSpace;

extern "C" {

mach_port_t mach_task_self(void) {
  // A constant name, not a counted right; the calls below compare their task argument with it.
  return PortSpace::kTaskName;
}

kern_return_t mach_port_allocate(ipc_space_t task, mach_port_right_t right,
                                 mach_port_name_t* name) {
  // The task is checked first, so a wrong task together with a null name answers
  // KERN_INVALID_TASK.
  if (task != PortSpace::kTaskName) return KERN_INVALID_TASK;
  // Tested before allocating, so no port is created whose name could not be handed back.
  if (name == nullptr) return KERN_INVALID_ARGUMENT;
  if (right != MACH_PORT_RIGHT_RECEIVE) return KERN_INVALID_VALUE;
  return PortSpace::instance().allocateReceive(name);
}

kern_return_t mach_port_insert_right(ipc_space_t task, mach_port_name_t name, mach_port_t poly,
                                     mach_msg_type_name_t polyPoly) {
  if (task != PortSpace::kTaskName) return KERN_INVALID_TASK;
  // Only the task is checked here; whether name, poly and the disposition fit together is left to
  // the port space.
  return PortSpace::instance().insertRight(name, poly, polyPoly);
}

kern_return_t mach_port_deallocate(ipc_space_t task, mach_port_name_t name) {
  if (task != PortSpace::kTaskName) return KERN_INVALID_TASK;
  return PortSpace::instance().deallocate(name);
}

kern_return_t mach_port_destroy(ipc_space_t task, mach_port_name_t name) {
  if (task != PortSpace::kTaskName) return KERN_INVALID_TASK;
  return PortSpace::instance().destroy(name);
}

kern_return_t mach_port_mod_refs(ipc_space_t task, mach_port_name_t name, mach_port_right_t right,
                                 mach_port_delta_t delta) {
  if (task != PortSpace::kTaskName) return KERN_INVALID_TASK;
  // Right and delta pass through unchecked, and the port space's answer is returned as it is.
  return PortSpace::instance().modRefs(name, right, delta);
}

}  // extern "C"
