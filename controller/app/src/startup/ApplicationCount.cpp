#include "ApplicationCount.h"

#include <CoreFoundation/CoreFoundation.h>
#include <PlatformRoot/SimulatedRoot.h>

#include <QDir>
#include <QLockFile>
#include <memory>

namespace {

QString mainBundleIdentifier() {
  CFBundleRef bundle = CFBundleGetMainBundle();
  CFStringRef identifier = bundle != nullptr ? CFBundleGetIdentifier(bundle) : nullptr;
  if (identifier == nullptr) return QString();
  char text[256] = {};
  if (!CFStringGetCString(identifier, text, sizeof text, kCFStringEncodingUTF8)) return QString();
  return QString::fromUtf8(text);
}

}  // namespace

int applicationCount() {
  static std::unique_ptr<QLockFile> running;
  if (running != nullptr) return 1;
  const QString identifier = mainBundleIdentifier();
  if (identifier.isEmpty()) return 1;
  const QString folder =
      QString::fromStdString(platform::hostPath("~/Library/Caches/" + identifier.toStdString()));
  if (folder.isEmpty() || !QDir().mkpath(folder)) return 1;
  auto lock = std::make_unique<QLockFile>(folder + "/running.lock");
  // Only a copy that no longer runs gives up its lock, however long it ran.
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) return lock->error() == QLockFile::LockFailedError ? 2 : 1;
  running = std::move(lock);
  return 1;
}
