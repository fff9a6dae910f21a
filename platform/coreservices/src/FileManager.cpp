// The file-manager calls over FSRefTable and OpaqueFSIterator.

#include <CoreFoundation/CFString.h>
#include <PlatformRoot/SimulatedRoot.h>
#include <sys/stat.h>

#include <new>
#include <vector>

#include "FSRefTable.h"
#include "FolderIterator.h"

namespace {

// Gives an empty string for a null URL or when the conversion fails, for example because the path
// does not fit the buffer; callers test for empty.
std::string systemPathOf(CFURLRef url) {
  std::vector<UInt8> buffer(4096);
  if (url == nullptr ||
      !CFURLGetFileSystemRepresentation(url, true, buffer.data(), CFIndex(buffer.size())))
    return {};
  return reinterpret_cast<const char*>(buffer.data());
}

// Uses lstat, so a symbolic link is described itself and not its target. An empty host path counts
// as a failure.
bool lstatSystemPath(const std::string& systemPath, struct stat& info) {
  std::string host = platform::hostPath(systemPath);
  return !host.empty() && lstat(host.c_str(), &info) == 0;
}

}  // namespace

// The object must exist at the time of the call. On failure fsRef is left as it was.
Boolean CFURLGetFSRef(CFURLRef url, FSRef* fsRef) {
  if (fsRef == nullptr) return false;
  std::string path = systemPathOf(url);
  struct stat info;
  if (path.empty() || !lstatSystemPath(path, info)) return false;
  coreservices::makeFSRef(path, fsRef);
  return true;
}

CFURLRef CFURLCreateFromFSRef(CFAllocatorRef allocator, const FSRef* fsRef) {
  std::optional<std::string> path = coreservices::pathOfFSRef(fsRef);
  if (!path) return nullptr;
  struct stat info;
  // An object that has vanished since its ref was made still gets a URL, only without the folder
  // mark.
  bool isFolder = lstatSystemPath(*path, info) && S_ISDIR(info.st_mode);
  return CFURLCreateFromFileSystemRepresentation(
      allocator, reinterpret_cast<const UInt8*>(path->data()), CFIndex(path->size()), isFolder);
}

OSErr FSOpenIterator(const FSRef* container, FSIteratorFlags iteratorFlags, FSIterator* iterator) {
  // Once the pointer is known to be non-null the output is cleared, so each later error leaves a
  // null iterator.
  if (iterator == nullptr) return paramErr;
  *iterator = nullptr;
  if (iteratorFlags != kFSIterateFlat) return errFSBadIteratorFlags;
  std::optional<std::string> path = coreservices::pathOfFSRef(container);
  if (!path) return paramErr;
  struct stat info;
  if (!lstatSystemPath(*path, info)) return fnfErr;
  // A folder that cannot be read still opens with noErr, because the iterator keeps the read error
  // and reports it from the first item call.
  if (!S_ISDIR(info.st_mode)) return errFSNotAFolder;
  *iterator = new OpaqueFSIterator(*path, platform::hostPath(*path));
  return noErr;
}

OSErr FSCloseIterator(FSIterator iterator) {
  if (iterator == nullptr) return paramErr;
  delete iterator;
  return noErr;
}

OSErr FSGetCatalogInfoBulk(FSIterator iterator, ItemCount maximumObjects, ItemCount* actualObjects,
                           Boolean* containerChanged, FSCatalogInfoBitmap whichInfo,
                           FSCatalogInfo* catalogInfos, FSRef* refs, FSSpecPtr specs,
                           HFSUniStr255* names) {
  // The outputs are reset before the arguments are checked, so even paramErr leaves a count of 0.
  if (actualObjects) *actualObjects = 0;
  if (containerChanged) *containerChanged = false;
  // Specs and names are refused rather than left unfilled. Node flags are the one catalog field
  // written; other bits in whichInfo are ignored.
  if (iterator == nullptr || actualObjects == nullptr || specs != nullptr || names != nullptr ||
      ((whichInfo & kFSCatInfoNodeFlags) != 0 && catalogInfos == nullptr))
    return paramErr;
  ItemCount written = 0;
  while (written < maximumObjects) {
    std::string path;
    bool isFolder = false;
    OSErr result = iterator->next(path, isFolder);
    // Items written before the stop remain valid, so the count goes out with the error: three
    // items read two per call give 2 with noErr, then 1 with errFSNoMoreItems.
    if (result != noErr) {
      *actualObjects = written;
      return result;
    }
    if (whichInfo & kFSCatInfoNodeFlags)
      catalogInfos[written].nodeFlags = isFolder ? kFSNodeIsDirectoryMask : 0;
    if (refs) coreservices::makeFSRef(path, &refs[written]);
    ++written;
  }
  *actualObjects = written;
  return noErr;
}
