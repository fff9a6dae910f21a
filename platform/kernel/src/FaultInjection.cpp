/*
 * Lets a caller arm one failure per kind, which code that polls shouldFail then meets. One mutex
 * guards a countdown for each kind, and arming a kind again replaces its earlier count.
 */
#include <PlatformKernel/FaultInjection.h>

#include <array>
#include <mutex>

namespace platform::kernel::faults {

namespace {

constexpr size_t kKinds = static_cast<size_t>(Kind::PipeIO) + 1;

struct Armed {
  std::mutex mutex;
  std::array<int, kKinds> countdown{};  // 0: none; n: the n-th call fails
};

Armed& armed() {
  static Armed* state = new Armed;  // used until exit
  return *state;
}

}  // namespace

void failNext(Kind kind, int skip) {
  Armed& state = armed();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.countdown[static_cast<size_t>(kind)] = skip + 1;
}

void clear() {
  Armed& state = armed();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.countdown.fill(0);
}

bool shouldFail(Kind kind) {
  Armed& state = armed();
  std::lock_guard<std::mutex> lock(state.mutex);
  int& countdown = state.countdown[static_cast<size_t>(kind)];
  if (countdown == 0) return false;
  // After failNext(kind, 2) the count is 3: two calls pass, the third returns true and leaves 0,
  // which is disarmed.
  return --countdown == 0;
}

}  // namespace platform::kernel::faults
