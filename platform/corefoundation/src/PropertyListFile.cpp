/*
 * Loads property lists from files and saves them, using raw descriptors for the file work and the
 * CFPropertyList calls for parsing and serializing. Reading checks the file's type and size first,
 * then collects the bytes and parses them. Writing serializes before it touches the disk, fills a
 * temporary file and renames it only once every earlier step has succeeded.
 */
#include "PropertyListFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "PropertyListGuard.h"

namespace {

// Closes a descriptor at the end of a scope.
struct FileDescriptor {
  explicit FileDescriptor(int fd) : fd(fd) {}
  // A copy would close the same descriptor twice.
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

// Grows the buffer only when it is full: 4096 bytes, then 12288 and so on. There is always room
// for at least one byte, so a read of 0 means end of file.
bool readAll(int fd, std::vector<UInt8>& bytes) {
  size_t used = 0;
  for (;;) {
    // One byte more than the limit tells an oversized file from a full one.
    if (bytes.size() == used) bytes.resize(std::min(cf::plist::kMaxBytes + 1, used * 2 + 4096));
    const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    used += size_t(n);
    if (used > cf::plist::kMaxBytes) return false;
  }
  bytes.resize(used);
  return true;
}

// A write may take only part of the bytes, so the loop continues from where it stopped. A result
// of 0 counts as failure, which rules out spinning forever.
bool writeAll(int fd, const UInt8* bytes, size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    length -= size_t(n);
  }
  return true;
}

}  // namespace

namespace cf {

CFPropertyListRef readPropertyListFile(const std::string& hostPath, CFOptionFlags mutability,
                                       CFPropertyListFormat* format) {
  if (hostPath.empty()) return nullptr;
  // Non-blocking, so a FIFO in the file's place cannot stall the open.
  const FileDescriptor file(::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  // The size test refuses a large file before anything is read; readAll enforces the limit again
  // because the file may grow meanwhile.
  struct stat info;
  if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      size_t(info.st_size) > plist::kMaxBytes) {
    return nullptr;
  }
  std::vector<UInt8> bytes;
  if (!readAll(file.fd, bytes)) return nullptr;
  // The data object borrows the vector's memory, and the null allocator keeps it from freeing it,
  // so it is released while the vector is still alive.
  CFDataRef data = CFDataCreateWithBytesNoCopy(kCFAllocatorDefault, bytes.data(),
                                               CFIndex(bytes.size()), kCFAllocatorNull);
  CFPropertyListRef plist =
      CFPropertyListCreateWithData(kCFAllocatorDefault, data, mutability, format, nullptr);
  CFRelease(data);
  return plist;
}

bool writePropertyListFile(const std::string& hostPath, CFPropertyListRef plist,
                           CFPropertyListFormat format) {
  if (hostPath.empty()) return false;
  CFDataRef data = CFPropertyListCreateData(kCFAllocatorDefault, plist, format, 0, nullptr);
  if (data == nullptr) return false;
  std::string temporary = hostPath + ".XXXXXX";
  // mkstemp replaces the X characters in place, so temporary then holds the real name for the
  // rename or unlink.
  const int fd = ::mkstemp(temporary.data());
  bool written = fd >= 0;
  if (written) {
    const FileDescriptor file(fd);
    // mkstemp makes the file private to its owner, hence the wider mode. Syncing before the rename
    // keeps the target name from pointing at contents not yet flushed.
    written = ::fchmod(fd, 0644) == 0 &&
              writeAll(fd, CFDataGetBytePtr(data), size_t(CFDataGetLength(data))) &&
              ::fsync(fd) == 0;
  }
  CFRelease(data);
  if (written) written = ::rename(temporary.c_str(), hostPath.c_str()) == 0;
  if (!written && fd >= 0) ::unlink(temporary.c_str());
  return written;
}

}  // namespace cf
