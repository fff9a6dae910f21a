#pragma once
// The simulated computer's root folder. The system's fixed install paths
// ("/Library/...", "/System/Library/...", "~/Library/...") resolve below it:
// tests point it at a temporary folder, the run script at the stage tree.

#include <string>

namespace platform {

// Sets the root folder for this process. Until it is set, the root is taken
// from the environment variable VELMOR_SIM_ROOT on first use.
void setSimulatedRoot(const std::string& folder);

// The root folder, or empty when none is set.
std::string simulatedRoot();

// The host path of a system path. Fixed install paths map below the root
// ("~" is the user's home folder, "<root>/Users/user"); any other path is a
// host path already and comes back unchanged. "." and ".." are resolved before
// the path is mapped, and a fixed path that ".." takes out of the fixed
// folders maps to an empty string, as does any fixed path without a root, so
// nothing outside the simulation is touched.
std::string hostPath(const std::string& systemPath);

// The system path of the simulated user's home folder ("/Users/user").
const char* simulatedHomeFolder();

}  // namespace platform
