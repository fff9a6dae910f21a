#include "PropertyListGuard.h"

#include <cstring>
#include <vector>

namespace cf::plist {
namespace {

constexpr size_t kHeaderSize = 8;
constexpr size_t kTrailerSize = 32;

uint64_t readBigEndian(const uint8_t* p, size_t size) {
  uint64_t value = 0;
  for (size_t i = 0; i < size; ++i) value = value << 8 | p[i];
  return value;
}

// The objects of a binary property list, between the header and the offset table.
// libplist keeps a date as 32-bit seconds since 2001 and wraps any other
// silently, and it loses the sign of a date less than a second before 2001;
// such dates are refused rather than read as wrong ones.
bool dateFits(uint64_t bits) {
  double seconds;
  std::memcpy(&seconds, &bits, sizeof seconds);
  return seconds >= -2147483648.0 && seconds < 2147483648.0 && !(seconds > -1.0 && seconds < 0.0);
}

class BinaryObjects {
 public:
  BinaryObjects(const uint8_t* bytes, size_t tableOffset, size_t offsetSize, size_t refSize)
      : bytes_(bytes),
        end_(tableOffset),
        offsetSize_(offsetSize),
        refSize_(refSize),
        table_(bytes + tableOffset) {}

  // Finds where object index's references are and how many it has (none for
  // a scalar); false when the object does not lie inside the object area or
  // its type is unknown.
  bool references(uint64_t index, size_t& refsAt, uint64_t& refCount) const {
    refCount = 0;
    const uint64_t offset = readBigEndian(table_ + index * offsetSize_, offsetSize_);
    if (offset < kHeaderSize || offset >= end_) return false;
    size_t pos = size_t(offset);
    const uint8_t marker = bytes_[pos++];
    const unsigned type = marker >> 4;
    const unsigned info = marker & 0xF;
    switch (type) {
      case 0x0:
        return info == 0x0 || info == 0x8 || info == 0x9 || info == 0xF;
      case 0x1:
      case 0x2:
        return info <= 4 && fits(pos, size_t(1) << info);
      case 0x3:
        return info == 3 && fits(pos, 8) && dateFits(readBigEndian(bytes_ + pos, 8));
      case 0x8:
        return fits(pos, info + 1);
      case 0x4: {
        uint64_t count;
        return readCount(info, pos, count) && fits(pos, count);
      }
      case 0x5:
      case 0x6: {
        // A string holding a 0 character would stop libplist on an
        // assertion when it is a dictionary key; such text is refused.
        const size_t unit = type == 0x6 ? 2 : 1;
        uint64_t count;
        if (!readCount(info, pos, count) || count > (end_ - pos) / unit) return false;
        for (size_t i = 0; i < count; ++i)
          if (bytes_[pos + i * unit] == 0 && bytes_[pos + i * unit + unit - 1] == 0) return false;
        return true;
      }
      case 0xA:
      case 0xC:
      case 0xD: {
        uint64_t count;
        if (!readCount(info, pos, count) || count > kMaxValues) return false;
        refCount = type == 0xD ? count * 2 : count;
        refsAt = pos;
        return refCount <= (end_ - pos) / refSize_;
      }
      default:
        return false;
    }
  }

  uint64_t reference(size_t refsAt, uint64_t k) const {
    return readBigEndian(bytes_ + refsAt + k * refSize_, refSize_);
  }

 private:
  bool fits(size_t pos, uint64_t size) const { return pos <= end_ && size <= end_ - pos; }

  // A count in the marker, or in the integer object after it when info is 0xF.
  bool readCount(unsigned info, size_t& pos, uint64_t& count) const {
    if (info != 0xF) {
      count = info;
      return true;
    }
    if (!fits(pos, 1) || (bytes_[pos] & 0xF0) != 0x10 || (bytes_[pos] & 0xF) > 3) return false;
    const size_t size = size_t(1) << (bytes_[pos] & 0xF);
    ++pos;
    if (!fits(pos, size)) return false;
    count = readBigEndian(bytes_ + pos, size);
    pos += size;
    return true;
  }

  const uint8_t* bytes_;
  size_t end_;
  size_t offsetSize_;
  size_t refSize_;
  const uint8_t* table_;
};

}  // namespace

bool binaryShapeIsSafe(const uint8_t* bytes, size_t length) {
  if (length < kHeaderSize + kTrailerSize || length > kMaxBytes ||
      std::memcmp(bytes, "bplist00", kHeaderSize) != 0) {
    return false;
  }
  const uint8_t* trailer = bytes + length - kTrailerSize;
  const size_t offsetSize = trailer[6];
  const size_t refSize = trailer[7];
  const uint64_t objectCount = readBigEndian(trailer + 8, 8);
  const uint64_t top = readBigEndian(trailer + 16, 8);
  const uint64_t tableOffset = readBigEndian(trailer + 24, 8);
  const size_t tableEnd = length - kTrailerSize;
  if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || objectCount == 0 ||
      objectCount > kMaxValues || top >= objectCount || tableOffset < kHeaderSize + 1 ||
      tableOffset > tableEnd || objectCount > (tableEnd - tableOffset) / offsetSize) {
    return false;
  }

  // Depth-first over the object graph from the top object, counting the
  // values libplist will make (a shared object once per reference).
  enum State : uint8_t { kNew, kOpen, kDone };
  std::vector<State> state(size_t(objectCount), kNew);
  std::vector<uint32_t> values(size_t(objectCount), 0);
  struct Frame {
    uint64_t object;
    size_t refsAt = 0;
    uint64_t refCount = 0;
    uint64_t next = 0;
    uint64_t total = 1;
  };
  const BinaryObjects objects(bytes, size_t(tableOffset), offsetSize, refSize);
  std::vector<Frame> stack;
  auto open = [&](uint64_t object) {
    Frame frame{object};
    state[size_t(object)] = kOpen;
    stack.push_back(frame);
    return stack.size() <= kMaxDepth &&
           objects.references(object, stack.back().refsAt, stack.back().refCount);
  };
  if (!open(top)) return false;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.refCount) {
      state[size_t(frame.object)] = kDone;
      values[size_t(frame.object)] = uint32_t(frame.total);
      const uint64_t total = frame.total;
      stack.pop_back();
      if (!stack.empty()) {
        stack.back().total += total;
        if (stack.back().total > kMaxValues) return false;
      }
      continue;
    }
    const uint64_t child = objects.reference(frame.refsAt, frame.next++);
    if (child >= objectCount) return false;
    switch (state[size_t(child)]) {
      case kOpen:
        return false;  // a cycle
      case kDone:
        frame.total += values[size_t(child)];
        if (frame.total > kMaxValues) return false;
        break;
      case kNew:
        if (!open(child)) return false;
        break;
    }
  }
  return true;
}

}  // namespace cf::plist
