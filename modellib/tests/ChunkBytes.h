#pragma once
// Chunk files built by hand in tests, independently of the writer, and a converter
// that turns a little-endian file into its big-endian twin.

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline void appendBe(Bytes& out, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

inline void appendLe(Bytes& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// One chunk: a 32-byte header and its body. bigEndian selects the header numbers' order.
inline Bytes chunk(const std::string& name, const Bytes& body, int32_t version = 10202,
                   bool bigEndian = false, uint32_t sizeField = UINT32_MAX) {
  Bytes out(name.begin(), name.end());
  out.resize(16, 0);
  out.push_back(bigEndian ? 1 : 0);
  out.insert(out.end(), 3, 0);
  const uint32_t size = sizeField == UINT32_MAX ? uint32_t(body.size()) : sizeField;
  for (uint32_t v : {0u, uint32_t(version), size}) {
    bigEndian ? appendBe(out, v, 4) : appendLe(out, v, 4);
  }
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Format and data bodies of a hand-built file; numbers in the format body are big-endian.
struct FileBodies {
  Bytes format;
  Bytes data;
  bool bigEndian = false;

  FileBodies& marker(uint16_t channels) {
    appendBe(format, 0x8001, 2);
    appendBe(format, channels, 2);
    return *this;
  }
  // A typed entry (version 10100 on): kind and size, an array when count > 1.
  FileBodies& item(uint16_t uid, uint8_t kind, uint8_t size, uint16_t count = 1) {
    appendBe(format, uid, 2);
    appendBe(format, uint32_t(kind) << 8 | size | (count > 1 ? 0x4000 : 0), 2);
    if (count > 1) appendBe(format, count, 2);
    return *this;
  }
  // An entry of a file older than 10100: the uid alone.
  FileBodies& oldItem(uint16_t uid) {
    appendBe(format, uid, 2);
    return *this;
  }
  FileBodies& value(uint32_t v, int size) {
    bigEndian ? appendBe(data, v, size) : appendLe(data, v, size);
    return *this;
  }
  Bytes file(const std::string& list, int32_t version) const {
    Bytes out = chunk("F_" + list, format, version, bigEndian);
    const Bytes d = chunk("D_" + list, data, version, bigEndian);
    out.insert(out.end(), d.begin(), d.end());
    return out;
  }
};

// The big-endian twin of a little-endian file that the writer made: header numbers
// and every value swapped, found by walking the format body (typed entries).
inline Bytes toBigEndian(const Bytes& file) {
  auto le32 = [&](size_t at) {
    return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
           uint32_t(file[at + 3]) << 24;
  };
  Bytes out = file;
  auto swapHeader = [&](size_t at) {
    out[at + 16] = 1;
    for (size_t field = 20; field < 32; field += 4) {
      const uint32_t v = le32(at + field);
      for (int i = 0; i < 4; ++i) out[at + field + i] = uint8_t(v >> (8 * (3 - i)));
    }
  };
  const uint32_t formatSize = le32(28);
  const size_t dataHeader = 32 + formatSize;
  swapHeader(0);
  swapHeader(dataHeader);
  size_t f = 32;
  size_t d = dataHeader + 32;
  uint16_t channels = 1;
  auto be16 = [&](size_t at) { return uint16_t(file[at] << 8 | file[at + 1]); };
  while (f < 32 + formatSize) {
    const uint16_t word = be16(f);
    if (word == 0x8001) {
      channels = be16(f + 2);
      f += 4;
      continue;
    }
    const uint16_t type = be16(f + 2);
    uint16_t count = 1;
    f += 4;
    if (type & 0x4000) {
      count = be16(f);
      f += 2;
    }
    const int size = type & 0xFF;
    for (int n = 0; n < channels * count; ++n, d += size) {
      for (int i = 0; i < size; ++i) out[d + i] = file[d + size - 1 - i];
    }
  }
  return out;
}
