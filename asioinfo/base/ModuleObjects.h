#pragma once
// Objects the module keeps for its whole life, released once when it
// unloads. Each entry is the address of the pointer that names the object;
// it is set to null when the object is released.

namespace Quenhardt {

class FObject;

namespace ModuleObjects {

// False once the module is terminating.
bool add(FObject** object);
// The exit step: refuses further objects and releases every kept one.
void terminate();

}  // namespace ModuleObjects

}  // namespace Quenhardt
