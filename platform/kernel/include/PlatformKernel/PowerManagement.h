#pragma once
// The simulated power manager. It calls each registered power driver's
// setPowerState on its own thread: once after registerPowerDriver, after
// changePowerStateTo, and for system sleep and wake.

namespace platform::kernel::power {

// Every registered driver to state 0.
void systemSleep();
// Every registered driver back to the state it asked for.
void systemWake();
// Returns once no setPowerState is queued or running.
void settle();

}  // namespace platform::kernel::power
