#pragma once
// A flat iterator over one folder: the item names, read and sorted when it is
// opened, and the position of the next item.

#include <CoreServices/Files.h>

#include <string>
#include <vector>

struct OpaqueFSIterator {
  // Reads the folder at hostFolder; a failure is kept for the first item call.
  OpaqueFSIterator(std::string systemFolder, const std::string& hostFolder);

  // The next item's system path and whether it is a folder itself (a symbolic
  // link never is); errFSNoMoreItems at the end. Items that vanished since the
  // folder was read are passed over.
  OSErr next(std::string& systemPath, bool& isFolder);

 private:
  std::string systemFolder_;
  std::string hostFolder_;
  std::vector<std::string> names_;
  size_t position_ = 0;
  OSErr readError_ = noErr;
};
