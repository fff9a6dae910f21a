/*
 * Reads a folder's names once, at construction, and hands them out one by one. The constructor
 * leaves either a sorted list or an error that next repeats on every call. next looks each item up
 * again with lstat, so its type is that of the moment of the call, not of the opening.
 */
#include "FolderIterator.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

OpaqueFSIterator::OpaqueFSIterator(std::string systemFolder, const std::string& hostFolder)
    : systemFolder_(std::move(systemFolder)), hostFolder_(hostFolder) {
  DIR* folder = opendir(hostFolder.c_str());
  if (folder == nullptr) {
    readError_ = errno == EACCES || errno == EPERM ? OSErr(afpAccessDenied) : OSErr(ioErr);
    return;
  }
  while (dirent* entry = readdir(folder)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names_.push_back(std::move(name));
  }
  closedir(folder);
  // Byte order, so that which of two items comes first never depends on the
  // host file system.
  std::sort(names_.begin(), names_.end());
}

OSErr OpaqueFSIterator::next(std::string& systemPath, bool& isFolder) {
  if (readError_ != noErr) return readError_;
  // Avoids a double slash at the root: "/" and "tmp" give "/tmp".
  const std::string separator = systemFolder_.ends_with('/') ? "" : "/";
  while (position_ < names_.size()) {
    // The position advances before the lstat, so an item that fails is not tried again by the next
    // call.
    const std::string& name = names_[position_++];
    struct stat info;
    if (lstat((hostFolder_ + "/" + name).c_str(), &info) != 0) {
      if (errno == ENOENT) continue;
      return errno == EACCES ? OSErr(afpAccessDenied) : OSErr(ioErr);
    }
    systemPath = systemFolder_ + separator + name;
    isFolder = S_ISDIR(info.st_mode);
    return noErr;
  }
  return errFSNoMoreItems;
}
