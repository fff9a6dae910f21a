#pragma once
// The QK Controller's staged executable started as a user starts it, on the
// display of scripts/with-xvfb: on a fresh copy of the software installed in
// the stage tree, with the QK20 of sim/machines/QK20.json plugged in, and
// looked at through the X server alone (XServerProbe). For the benchmarks
// that start it.

#include <PlatformQtTesting/XServerProbe.h>
#include <benchmark/benchmark.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace staged {

using Clock = std::chrono::steady_clock;
using platform::qt::testing::XServerProbe;

inline constexpr char kTitle[] = "Velmor QK Controller";
// The root window's colour, which the application never shows.
inline constexpr uint32_t kRootColour = 0xff00ff;
inline constexpr auto kPoll = std::chrono::milliseconds(2);
inline constexpr auto kPatience = std::chrono::seconds(60);

// A simulated computer's root: a copy of what the build installed in the
// stage tree (not what earlier runs left there), in a folder of its own.
class FreshRoot {
 public:
  FreshRoot();
  ~FreshRoot();
  FreshRoot(const FreshRoot&) = delete;
  FreshRoot& operator=(const FreshRoot&) = delete;
  std::filesystem::path root() const { return folder_ / "root"; }
  std::filesystem::path home() const { return folder_ / "home"; }

 private:
  std::filesystem::path folder_;
};

// Starts the executable on that computer; safe to call from a process with
// threads of its own.
pid_t launch(const char* executable, const FreshRoot& computer);
// Kills the started process and waits for its end.
void stop(pid_t child);

// The X server is there and its root painted the root colour; otherwise the
// benchmark is skipped.
bool rootPainted(benchmark::State& state, XServerProbe& x);
// Drawn: the corners and the centre no longer show the root's colour.
bool painted(XServerProbe& x, uint32_t window);
// The window of the executable just launched, once its painted window has
// bound the QK20, the splash is gone, the start-up's work done and the home
// page's guide closed; 0 when no window came.
uint32_t homePageShown(XServerProbe& x);
// Waits until no window of the controller is left on the server.
void waitUntilGone(XServerProbe& x);

}  // namespace staged
