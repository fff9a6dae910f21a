/*
 * Keeps a record for each task port and the user client connections that belong to it. create
 * makes a port and its record, taskForPort finds a live one, and each connection added holds one
 * reference until removeConnection or terminate gives it back. A single mutex guards the map and
 * the records, and clients are told of a death or released only after it is unlocked.
 */
#include <IOKit/IOUserClient.h>
#include <PlatformKernel/Tasks.h>
#include <mach/mach_init.h>
#include <mach/mach_port.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

// A user task: its connections, each holding a reference. Tasks are kept
// for the life of the process, so a task_t never dangles.
struct task {
  mach_port_t port = MACH_PORT_NULL;
  bool dead = false;
  std::vector<IOUserClient*> connections;
};

namespace platform::kernel::tasks {

namespace {

struct TaskTable {
  std::mutex mutex;
  std::map<mach_port_t, task*> tasks;
};

TaskTable& table() {
  // The first call also enters the process's own task, so taskForPort finds it without a create.
  static TaskTable* tasks = [] {
    auto* made = new TaskTable;  // used until exit
    task* self = new task;
    self->port = mach_task_self();
    made->tasks[self->port] = self;
    return made;
  }();
  return *tasks;
}

}  // namespace

task_t taskForPort(mach_port_t taskPort) {
  TaskTable& tasks = table();
  std::lock_guard lock(tasks.mutex);
  auto it = tasks.tasks.find(taskPort);
  return it == tasks.tasks.end() || it->second->dead ? nullptr : it->second;
}

mach_port_t create() {
  mach_port_t port = MACH_PORT_NULL;
  if (mach_port_allocate(mach_task_self(), MACH_PORT_RIGHT_RECEIVE, &port) != KERN_SUCCESS) {
    return MACH_PORT_NULL;
  }
  TaskTable& tasks = table();
  std::lock_guard lock(tasks.mutex);
  task* made = new task;
  made->port = port;
  tasks.tasks[port] = made;
  return port;
}

void terminate(mach_port_t taskPort) {
  if (taskPort == mach_task_self()) return;
  std::vector<IOUserClient*> connections;
  {
    TaskTable& tasks = table();
    std::lock_guard lock(tasks.mutex);
    auto it = tasks.tasks.find(taskPort);
    if (it == tasks.tasks.end() || it->second->dead) return;
    // Marking the task dead and taking its connections happen under one lock: later additions are
    // refused, and a second terminate returns early.
    it->second->dead = true;
    connections.swap(it->second->connections);
  }
  mach_port_destroy(mach_task_self(), taskPort);
  for (IOUserClient* client : connections) {
    // The local list still holds a reference, so the client stays alive through this call even if
    // it calls removeConnection, which then finds nothing.
    client->clientDied();
    client->release();
  }
}

bool addConnection(task_t owner, IOUserClient* client) {
  TaskTable& tasks = table();
  std::lock_guard lock(tasks.mutex);
  if (!owner || owner->dead || !client) return false;
  client->retain();
  owner->connections.push_back(client);
  return true;
}

bool removeConnection(task_t owner, IOUserClient* client) {
  TaskTable& tasks = table();
  std::unique_lock lock(tasks.mutex);
  if (!owner) return false;
  auto it = std::find(owner->connections.begin(), owner->connections.end(), client);
  if (it == owner->connections.end()) return false;
  owner->connections.erase(it);
  // The last release can run the client's own cleanup, which would deadlock if it came back to
  // this table with the mutex held.
  lock.unlock();
  client->release();
  return true;
}

}  // namespace platform::kernel::tasks
