/*
 * Counts running copies by trying to take a lock file and keeping it. Whatever prevents the
 * attempt counts as 1, so a failure does not look like a second copy.
 */
#include "ApplicationCount.h"

#include <CoreFoundation/CoreFoundation.h>
#include <PlatformCF/CFText.h>
#include <PlatformRoot/SimulatedRoot.h>

#include <QDir>
#include <QLockFile>
#include <memory>
#include <string>

namespace {

std::string mainBundleIdentifier() {
  CFBundleRef bundle = CFBundleGetMainBundle();
  CFStringRef identifier = bundle != nullptr ? CFBundleGetIdentifier(bundle) : nullptr;
  return identifier != nullptr ? platform::cf::utf8Text(identifier) : std::string();
}

}  // namespace

int applicationCount() {
  static std::unique_ptr<QLockFile> running;
  // This process already holds the lock, so a repeated call must not try it again.
  if (running != nullptr) return 1;
  const std::string identifier = mainBundleIdentifier();
  if (identifier.empty()) return 1;
  const QString folder =
      QString::fromStdString(platform::hostPath("~/Library/Caches/" + identifier));
  if (folder.isEmpty() || !QDir().mkpath(folder)) return 1;
  auto lock = std::make_unique<QLockFile>(folder + "/running.lock");
  // Only a copy that no longer runs gives up its lock, however long it ran.
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) return lock->error() == QLockFile::LockFailedError ? 2 : 1;
  // The static keeps the lock after the return; a local QLockFile would release it on destruction.
  running = std::move(lock);
  return 1;
}
