#pragma once
// Core Services: the file manager's folder iteration, over the host file system.

#include <CoreServices/Files.h>
