#pragma once
// The programs that draw with Mesa's software GL under the sanitizers: the
// QML tests and the meter view benchmark.

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

// Mesa's software GL driver is loaded with the program, not later: it keeps
// memory reachable from its own globals, which an unload would leave to the
// leak checker as lost; and loaded later, it and LLVM under it hold their
// thread-local storage in dynamic blocks, whose scan at exit now and then
// faults the leak checker ("Tracer caught signal 11"). The program runs
// itself again with the driver preloaded; the sanitizer's runtime then no
// longer comes first, which is harmless for a library that does not
// intercept.
inline void runWithTheGlDriverPreloaded(char** argv) {
  const char* preloaded = std::getenv("LD_PRELOAD");
  if (preloaded && std::strstr(preloaded, MESA_SOFTWARE_GL_DRIVER)) return;
  std::string preload = MESA_SOFTWARE_GL_DRIVER;
  if (preloaded && *preloaded) preload += std::string(":") + preloaded;
  setenv("LD_PRELOAD", preload.c_str(), 1);
  if (const char* options = std::getenv("ASAN_OPTIONS"))
    setenv("ASAN_OPTIONS", (std::string(options) + ":verify_asan_link_order=0").c_str(), 1);
  else
    setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
  execv("/proc/self/exe", argv);
}
