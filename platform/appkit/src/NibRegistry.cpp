/*
 * Maps nib names to builder functions under one lock.
 */
#include <PlatformAppKit/NibRegistry.h>

#include <map>
#include <mutex>

namespace platform::appkit {

namespace {

std::mutex g_lock;

std::map<std::string, NibBuilder>& nibs() {
  // Made on first use, so static initialisers of other files can register nibs.
  static std::map<std::string, NibBuilder> registered;
  return registered;
}

}  // namespace

void registerNib(const std::string& name, NibBuilder builder) {
  std::lock_guard lock(g_lock);
  nibs()[name] = std::move(builder);
}

NSView* loadNib(const std::string& name, NSObject* owner) {
  NibBuilder builder;
  {
    std::lock_guard lock(g_lock);
    const auto found = nibs().find(name);
    if (found == nibs().end()) return nullptr;
    builder = found->second;
  }
  // Runs a copy outside the lock, so a builder can itself load another nib.
  return builder(owner);
}

}  // namespace platform::appkit
