/*
 * Keeps preference values as one property list file per domain, with unsaved changes held in
 * memory in front of the file. A public call turns its application, user and host names into a
 * file path, then works on that path under a single mutex. Setting a value changes just the
 * in-memory record; reading looks there first and then in the file. Synchronizing reads the file
 * again, lays the pending changes over it, writes the result and drops the record once the write
 * has succeeded. Without a synchronize call, changes are not written to disk.
 */
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPreferences.h>
#include <CoreFoundation/CFPropertyList.h>
#include <PlatformRoot/SimulatedRoot.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "CFDictionaryInternal.h"
#include "CFLog.h"
#include "CFStringInternal.h"
#include "PropertyListFile.h"

// These names are compared by content with CFEqual, so a caller's own string with the same text
// selects the same domain.
const CFStringRef kCFPreferencesAnyApplication = CFSTR("kCFPreferencesAnyApplication");
const CFStringRef kCFPreferencesCurrentApplication = CFSTR("kCFPreferencesCurrentApplication");
const CFStringRef kCFPreferencesAnyUser = CFSTR("kCFPreferencesAnyUser");
const CFStringRef kCFPreferencesCurrentUser = CFSTR("kCFPreferencesCurrentUser");
const CFStringRef kCFPreferencesAnyHost = CFSTR("kCFPreferencesAnyHost");
const CFStringRef kCFPreferencesCurrentHost = CFSTR("kCFPreferencesCurrentHost");

namespace {

// Guards gPending and also the read, merge and write of a domain file, so two threads cannot
// overwrite each other's changes. It is not recursive: the helpers ending in Locked expect it to
// be held already, and a public function that calls another locking public function must not hold
// it.
std::mutex gMutex;
// Values set but not yet synchronized, by domain file; kCFNull marks a removed key.
// Lives until the process ends, as unsaved values do.
std::map<std::string, CFMutableDictionaryRef>& gPending =
    *new std::map<std::string, CFMutableDictionaryRef>;

std::string applicationName(CFStringRef applicationID) {
  if (CFEqual(applicationID, kCFPreferencesAnyApplication)) return ".GlobalPreferences";
  if (CFEqual(applicationID, kCFPreferencesCurrentApplication))
    return cf::stringUTF8(CFBundleGetIdentifier(CFBundleGetMainBundle()));
  return cf::stringUTF8(applicationID);
}

// The host path of a domain's file; empty for a domain that is not kept
// (another user, the current host) or an identifier that is not a plain name.
std::string domainFile(CFStringRef applicationID, CFStringRef userName, CFStringRef hostName) {
  // Each refusal returns an empty path, which the callers treat as a domain with no values: reads
  // give null, sets do nothing and synchronize gives false.
  if (applicationID == nullptr || !CFEqual(hostName, kCFPreferencesAnyHost)) return {};
  std::string folder;
  if (CFEqual(userName, kCFPreferencesCurrentUser))
    folder = "~/Library/Preferences/";
  else if (CFEqual(userName, kCFPreferencesAnyUser))
    folder = "/Library/Preferences/";
  else
    return {};
  std::string name = applicationName(applicationID);
  // The name becomes a single path component, so a slash or a dot name would lead out of the
  // preferences folder. For the current user, "com.example.app" gives
  // "~/Library/Preferences/com.example.app.plist", which hostPath then maps.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return {};
  return platform::hostPath(folder + name + ".plist");
}

bool exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// The domain's stored dictionary; null when there is none or it cannot be read.
CFDictionaryRef readDomain(const std::string& file) {
  if (file.empty() || !exists(file)) return nullptr;
  CFPropertyListRef plist = cf::readPropertyListFile(file);
  // A file whose root is, say, an array is a readable property list but not a domain. It is
  // released and reported as null, which the cast below relies on.
  if (plist && CFGetTypeID(plist) != CFDictionaryGetTypeID()) {
    CFRelease(plist);
    return nullptr;
  }
  return static_cast<CFDictionaryRef>(plist);
}

// Returns a reference the caller must release, or null. A pending change wins over the file, and a
// pending removal hides a stored value, so callers see their own changes before they are
// synchronized.
CFPropertyListRef copyValueLocked(CFStringRef key, const std::string& file) {
  if (key == nullptr || file.empty()) return nullptr;
  auto pending = gPending.find(file);
  if (pending != gPending.end()) {
    CFTypeRef value = CFDictionaryGetValue(pending->second, key);
    if (value == kCFNull) return nullptr;
    if (value) return CFRetain(value);
  }
  CFDictionaryRef stored = readDomain(file);
  if (stored == nullptr) return nullptr;
  CFTypeRef value = CFDictionaryGetValue(stored, key);
  // The value belongs to the stored dictionary, so it has to be retained before that dictionary is
  // released.
  if (value) CFRetain(value);
  CFRelease(stored);
  return value;
}

// A value the domain's file could not hold is refused here, so it cannot make
// every later save of the domain fail. What is kept is a copy, so a change the
// caller makes afterwards cannot make it unwritable either.
void setValueLocked(CFStringRef key, CFPropertyListRef value, const std::string& file) {
  if (key == nullptr || file.empty()) return;
  CFPropertyListRef copy = nullptr;
  if (value) {
    // The key is checked as well as the value, because a key holding a 0 character cannot be
    // written either. A null value skips all of this and becomes a removal.
    if (CFPropertyListIsValid(key, kCFPropertyListBinaryFormat_v1_0) &&
        CFPropertyListIsValid(value, kCFPropertyListBinaryFormat_v1_0))
      copy = CFPropertyListCreateDeepCopy(kCFAllocatorDefault, value, kCFPropertyListImmutable);
    if (copy == nullptr) {
      cf::log(
          "CFPreferences: the value for \"%s\" in %s is not a property list that can be "
          "saved; it is not set",
          cf::stringUTF8(key).c_str(), file.c_str());
      return;
    }
  }
  // The domain's record is created only after the checks above, so a refused value leaves nothing
  // pending. The map slot starts as null on first use and is filled through this reference.
  CFMutableDictionaryRef& pending = gPending[file];
  if (pending == nullptr)
    pending = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                        &kCFTypeDictionaryValueCallBacks);
  // kCFNull is not a property list type, so the check above refuses it as a value and it can only
  // mean removal here. The dictionary retains what it stores, which is why the copy's own
  // reference is dropped afterwards.
  CFDictionarySetValue(pending, key, copy ? copy : kCFNull);
  if (copy) CFRelease(copy);
}

CFMutableDictionaryRef mutableCopyOf(CFDictionaryRef stored) {
  return stored ? CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, stored)
                : CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                            &kCFTypeDictionaryValueCallBacks);
}

// The stored values with the pending changes of the domain applied.
CFMutableDictionaryRef mergedLocked(const std::string& file, CFDictionaryRef stored) {
  // The caller owns the result. With stored values A=1 and B=2 and pending changes A=removed and
  // C=3, it ends up holding B=2 and C=3.
  CFMutableDictionaryRef merged = mutableCopyOf(stored);
  auto pending = gPending.find(file);
  if (pending == gPending.end()) return merged;
  for (const __CFDictionary::Entry& change : cf::dictionary(pending->second)->entries) {
    if (change.value == kCFNull)
      CFDictionaryRemoveValue(merged, change.key);
    else
      CFDictionarySetValue(merged, change.key, change.value);
  }
  return merged;
}

bool synchronizeLocked(const std::string& file) {
  if (file.empty()) return false;
  auto pending = gPending.find(file);
  // With nothing pending the file is neither read nor written, and that counts as success.
  if (pending == gPending.end()) return true;

  CFDictionaryRef stored = readDomain(file);
  // A file that is there but cannot be read as a dictionary is left alone. Going on would merge
  // into an empty dictionary and replace its contents with just the pending values.
  if (stored == nullptr && exists(file)) return false;
  CFMutableDictionaryRef merged = mergedLocked(file, stored);
  if (stored) CFRelease(stored);

  std::error_code error;
  // The error code form does not throw. Its result is not looked at, since a missing folder shows
  // up as a failed write below.
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
  bool written = cf::writePropertyListFile(file, merged, kCFPropertyListBinaryFormat_v1_0);
  CFRelease(merged);
  // After a failed write the pending changes stay, so reads still see them and a later synchronize
  // tries again.
  if (written) {
    CFRelease(pending->second);
    gPending.erase(pending);
  }
  return written;
}

}  // namespace

CFPropertyListRef CFPreferencesCopyValue(CFStringRef key, CFStringRef applicationID,
                                         CFStringRef userName, CFStringRef hostName) {
  std::lock_guard lock(gMutex);
  return copyValueLocked(key, domainFile(applicationID, userName, hostName));
}

void CFPreferencesSetValue(CFStringRef key, CFPropertyListRef value, CFStringRef applicationID,
                           CFStringRef userName, CFStringRef hostName) {
  std::lock_guard lock(gMutex);
  setValueLocked(key, value, domainFile(applicationID, userName, hostName));
}

Boolean CFPreferencesSynchronize(CFStringRef applicationID, CFStringRef userName,
                                 CFStringRef hostName) {
  std::lock_guard lock(gMutex);
  return synchronizeLocked(domainFile(applicationID, userName, hostName));
}

CFArrayRef CFPreferencesCopyKeyList(CFStringRef applicationID, CFStringRef userName,
                                    CFStringRef hostName) {
  std::lock_guard lock(gMutex);
  std::string file = domainFile(applicationID, userName, hostName);
  if (file.empty()) return nullptr;
  CFDictionaryRef stored = readDomain(file);
  CFMutableDictionaryRef all = mergedLocked(file, stored);
  if (stored) CFRelease(stored);
  std::vector<const void*> keys;
  for (const __CFDictionary::Entry& entry : cf::dictionary(all)->entries) keys.push_back(entry.key);
  // The vector only borrows the keys from the merged dictionary. The array retains them, so it
  // must be created before that dictionary is released. A domain without keys gives null, not an
  // empty array.
  CFArrayRef list = keys.empty() ? nullptr
                                 : CFArrayCreate(kCFAllocatorDefault, keys.data(),
                                                 CFIndex(keys.size()), &kCFTypeArrayCallBacks);
  CFRelease(all);
  return list;
}

// The current user's value wins over the one for any user. Both lookups happen under one lock, so
// no other thread can set a value between them. A pending removal in the user's domain uncovers
// the any-user value instead of hiding it.
CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID) {
  std::lock_guard lock(gMutex);
  CFPropertyListRef value = copyValueLocked(
      key, domainFile(applicationID, kCFPreferencesCurrentUser, kCFPreferencesAnyHost));
  if (value == nullptr)
    value = copyValueLocked(
        key, domainFile(applicationID, kCFPreferencesAnyUser, kCFPreferencesAnyHost));
  return value;
}

void CFPreferencesSetAppValue(CFStringRef key, CFPropertyListRef value, CFStringRef applicationID) {
  CFPreferencesSetValue(key, value, applicationID, kCFPreferencesCurrentUser,
                        kCFPreferencesAnyHost);
}

Boolean CFPreferencesAppSynchronize(CFStringRef applicationID) {
  return CFPreferencesSynchronize(applicationID, kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
}

// Accepts a stored boolean, or a number where nonzero means true. Any other type, or a missing
// key, gives false with the format flag false; the flag is what tells a missing value from a
// stored false.
Boolean CFPreferencesGetAppBooleanValue(CFStringRef key, CFStringRef applicationID,
                                        Boolean* keyExistsAndHasValidFormat) {
  CFPropertyListRef value = CFPreferencesCopyAppValue(key, applicationID);
  bool valid = false, result = false;
  if (value && CFGetTypeID(value) == CFBooleanGetTypeID()) {
    valid = true;
    result = CFBooleanGetValue(static_cast<CFBooleanRef>(value));
  } else if (value && CFGetTypeID(value) == CFNumberGetTypeID()) {
    CFIndex number = 0;
    valid = CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberCFIndexType, &number);
    result = number != 0;
  }
  if (value) CFRelease(value);
  if (keyExistsAndHasValidFormat) *keyExistsAndHasValidFormat = valid;
  return result;
}

CFIndex CFPreferencesGetAppIntegerValue(CFStringRef key, CFStringRef applicationID,
                                        Boolean* keyExistsAndHasValidFormat) {
  CFPropertyListRef value = CFPreferencesCopyAppValue(key, applicationID);
  bool valid = false;
  CFIndex result = 0;
  if (value && CFGetTypeID(value) == CFNumberGetTypeID())
    valid = CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberCFIndexType, &result);
  if (value) CFRelease(value);
  if (keyExistsAndHasValidFormat) *keyExistsAndHasValidFormat = valid;
  // A failed conversion may have left something in result, so it is replaced by 0.
  return valid ? result : 0;
}
